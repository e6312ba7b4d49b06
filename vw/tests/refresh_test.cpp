// Composition: what VwRefresh puts in video memory (characters and colours)
// and where it leaves the hardware cursor.

#include <string>

#include "vw/tests/screen_picture.h"

using namespace vwInternal;

namespace {

using screen_picture::Picture;
using screen_picture::ScreenColours;
using screen_picture::ScreenText;
using screen_picture::WindowScreen;

// Drives the window system through its Vw calls, has VwRefresh compose the windows, and compares
// the simulated video memory and hardware cursor with pictures written out in the tests. The
// fixture starts a fresh machine, Open or Small makes a window, and the border, title, shadow and
// cursor settings are stored first; the comparison comes after VwRefresh has drawn them. Tables
// that need a clean screen for each case call Start again inside the loop. Positions given to the
// Vw calls are 1-based, while the hardware cursor is read back 0-based. The last test does without
// the fixture because it refreshes before a start and after a shutdown.
Text TextOf(const std::string& s) {
  return Text{reinterpret_cast<const uint8_t*>(s.data()),
              static_cast<uint16_t>(s.size())};
}

struct Cursor {
  uint8_t row, col;
  uint16_t shape;
};

Cursor HardwareCursor() {
  Cursor c{};
  biosGetCursor(c.row, c.col, c.shape);
  return c;
}

Picture WholeScreen() { return ScreenText(1, 1, 25, 80); }

// Takes the attributes straight from simRowAttrs, with no legend that would fold unlisted ones
// into '?', so two results can be compared for equality over the full screen.
std::vector<std::string> WholeColours() {
  std::vector<std::string> rows;
  for (int row = 1; row <= 25; ++row) rows.push_back(simRowAttrs(row));
  return rows;
}

class Refresh : public WindowScreen {
 protected:
  // A 2 × 4 buffer shown whole at screen rows 3–4, columns 3–6, holding
  // "abcd" over "efgh": its frame is rows 2–5, columns 2–7.
  int16_t Small() {
    // The buffer is as wide as the view, so the eight characters wrap after the fourth and fill
    // both rows exactly.
    const int16_t h = Open(2, 4, 3, 3, 4, 6);
    VwPrint(h, TextOf("abcdefgh"));
    return h;
  }
};

TEST_F(Refresh, FrameStylesDrawTheirCharactersInTheFrameColour) {
  struct Case {
    int16_t style;
    Picture picture;
  };
  const Case cases[] = {
      {1, {"┌────┐", "│abcd│", "│efgh│", "└────┘"}},
      {2, {"╔════╗", "║abcd║", "║efgh║", "╚════╝"}},
      {3, {"╓────╖", "║abcd║", "║efgh║", "╙────╜"}},
      {4, {"╒════╕", "│abcd│", "│efgh│", "╘════╛"}},
      {5, {"······", "·abcd·", "·efgh·", "······"}},  // never defined
      {6, {"122223", "4abcd5", "4efgh5", "677778"}},
  };
  // The eight characters are top-left corner, top edge, top-right corner, left side, right side,
  // bottom-left corner, bottom edge and bottom-right corner, which is why style 6 appears as
  // 122223, 4 and 5 at the sides, and 677778.
  VwSetFrame(6, TextOf("12345678"));
  const int16_t h = Small();
  for (const Case& c : cases) {
    VwBorder(h, c.style, 14, 1);
    VwRefresh();
    EXPECT_EQ(ScreenText(2, 2, 5, 7), c.picture) << "style " << c.style;
    const Picture colours = {"FFFFFF", "F....F", "F....F", "FFFFFF"};
    // 0x1E is background 1 in the high four bits and foreground 14 in the low four. 0x07 is the
    // window's own text colour, so the frame colour has to stop at the border cells.
    EXPECT_EQ(ScreenColours(2, 2, 5, 7, {{0x1E, 'F'}, {0x07, '.'}}), colours)
        << "style " << c.style;
  }

  // Style 0 takes the frame away, and the ring around the view must show the screen window's
  // blanks again instead of the last style's characters.
  VwBorder(h, 0, 14, 1);
  VwRefresh();
  EXPECT_EQ(ScreenText(2, 2, 5, 7),
            (Picture{"      ", " abcd ", " efgh ", "      "}));
}

TEST_F(Refresh, MonochromeMappingRecoloursDecorationAtTheNextRefresh) {
  const int16_t h = Small();
  VwBorder(h, 1, 14, 1);
  // Switching after VwBorder shows that the mapping happens when the frame is drawn, not when its
  // colour is stored: 14 on 1 packs to 0x1E, which is drawn as 0x0F.
  VwSetMono(1);
  VwRefresh();
  // The stored colour is unchanged; only the drawn one is mapped.
  EXPECT_EQ(simAttr(2, 2), 0x0F);
  int16_t style = 0, fg = 0, bg = 0;
  VwGetBorder(h, style, fg, bg);
  EXPECT_EQ(fg, 14);
  EXPECT_EQ(bg, 1);
}

// The title starts above the view's second column, after the corner and one edge character, so the
// limit of width - 2 leaves an edge character before the right corner as well. "TITLES" in views
// 6, 8, 3 and 2 wide gives 4, 6, 1 and 0 characters.
TEST_F(Refresh, TitleIsCutToTwoLessThanTheViewWidth) {
  struct Case {
    int16_t right;  // view from column 3 to this one
    std::string topLine;
  };
  const Case cases[] = {
      {8, "┌─TITL─┐"},  // 6 wide: 4 characters
      {10, "┌─TITLES─┐"},
      {5, "┌─T─┐"},  // 3 wide: 1 character
      {4, "┌──┐"},   // 2 wide: no title
  };
  for (const Case& c : cases) {
    Start(SimConfig{});
    const int16_t h = Open(2, 8, 3, 3, 4, c.right);
    VwBorder(h, 1, 7, 0);
    VwTitle(h, TextOf("TITLES"), 15, 4);
    VwRefresh();
    const int width = c.right - 3 + 1;
    EXPECT_EQ(ScreenText(2, 2, 2, c.right + 1), Picture{c.topLine}) << width;
    // In a view 2 wide, column 4 of the top line belongs to the frame and not to a title, so its
    // colour is not compared.
    if (width >= 3) {
      EXPECT_EQ(simAttr(2, 4), 0x4F) << width;
    }
  }
}

// The frame's top line, which also carries the title, would fall on row 0. Frame, title and shadow
// are all left out and the text alone is drawn.
TEST_F(Refresh, ViewOnTheTopRowHasNoDecoration) {
  const int16_t h = Open(2, 4, 1, 3, 2, 6);
  VwPrint(h, TextOf("abcdefgh"));
  VwBorder(h, 1, 14, 1);
  VwTitle(h, TextOf("XYZ"), 15, 4);
  VwShadow(h, TextOf("\xB1"), 8, 0);
  VwRefresh();
  EXPECT_EQ(ScreenText(1, 1, 4, 8),
            (Picture{"  abcd  ", "  efgh  ", "        ", "        "}));
}

// The frame's left side would fall in column 0, so the frame goes and the shadow with it. The
// title still has row 2 to stand on: it starts at the view's second column and is cut to 4 - 2 = 2
// characters, "XY".
TEST_F(Refresh, ViewInTheFirstColumnKeepsOnlyItsTitle) {
  const int16_t h = Open(2, 4, 3, 1, 4, 4);
  VwPrint(h, TextOf("abcdefgh"));
  VwBorder(h, 1, 14, 1);
  VwTitle(h, TextOf("XYZ"), 15, 4);
  VwShadow(h, TextOf("\xB1"), 8, 0);
  VwRefresh();
  EXPECT_EQ(ScreenText(2, 1, 6, 7),
            (Picture{" XY    ", "abcd   ", "efgh   ", "       ", "       "}));
}

TEST_F(Refresh, ShadowFollowsTheFrameDownAndRight) {
  const int16_t h = Small();
  VwBorder(h, 1, 14, 1);
  VwShadow(h, TextOf("\xB1"), 8, 0);
  VwRefresh();
  // The frame covers rows 2–5 and columns 2–7. The shadow is that rectangle moved one down and one
  // right, of which column 8 in rows 3–6 and row 6 in columns 3–8 stay visible.
  EXPECT_EQ(ScreenText(2, 2, 6, 8), (Picture{
                                        "┌────┐ ",
                                        "│abcd│▒",
                                        "│efgh│▒",
                                        "└────┘▒",
                                        " ▒▒▒▒▒▒",
                                    }));
  EXPECT_EQ(simAttr(6, 8), 0x08);
}

// Text goes into the screen window under both shadow strips: "R" under the right one, the digits
// under the bottom one. A shadow that wrote a character of its own would wipe them out.
TEST_F(Refresh, ShadowCharacter255RecoloursWhatLiesBeneath) {
  VwLocate(0, 3, 8);
  VwPrint(0, TextOf("R"));
  VwLocate(0, 6, 2);
  VwPrint(0, TextOf("1234567"));
  const int16_t h = Small();
  VwBorder(h, 1, 14, 1);
  VwShadow(h, TextOf("\xFF"), 0, 7);
  VwRefresh();
  EXPECT_EQ(ScreenText(2, 2, 6, 8), (Picture{
                                        "┌────┐ ",
                                        "│abcd│R",
                                        "│efgh│ ",
                                        "└────┘ ",
                                        "1234567",
                                    }));
  // 0x70 is the shadow's 0 on 7. The "1" in column 2 keeps 0x07 because the bottom strip starts
  // one column to the right of the frame's left side.
  EXPECT_EQ(ScreenColours(2, 2, 6, 8, {{0x07, '.'}, {0x1E, 'F'}, {0x70, 's'}}),
            (Picture{
                "FFFFFF.",
                "F....Fs",
                "F....Fs",
                "FFFFFFs",
                ".ssssss",
            }));
}

TEST_F(Refresh, DecorationNeedsRoomOnTheScreen) {
  struct Case {
    const char* what;
    int16_t top, left, bottom, right;
    int16_t style;
    int probeRow, probeCol;  // the frame's top-left corner
    bool frame;
    int shadowRow, shadowCol;  // one cell of the shadow
    bool shadow;
  };
  // On 25 × 80 a view 78 columns wide has a frame in columns 1–80, and its shadow would need
  // column 81; at 79 wide the frame itself no longer fits. A view 23 rows high fills rows 1–25
  // with its frame in the same way. Without a frame there is no shadow, however much room there
  // is.
  const Case cases[] = {
      {"fits", 5, 5, 6, 10, 1, 4, 4, true, 5, 12, true},
      {"width SC-2", 5, 2, 5, 79, 1, 4, 1, true, 7, 2, false},
      {"width SC-1", 5, 2, 5, 80, 1, 4, 1, false, 7, 2, false},
      {"height SR-2", 2, 5, 24, 10, 1, 1, 4, true, 2, 12, false},
      {"no frame", 5, 5, 6, 10, 0, 4, 4, false, 5, 12, false},
  };
  for (const Case& c : cases) {
    Start(SimConfig{});
    const int16_t rows = static_cast<int16_t>(c.bottom - c.top + 1);
    const int16_t cols = static_cast<int16_t>(c.right - c.left + 1);
    const int16_t h = Open(rows, cols, c.top, c.left, c.bottom, c.right);
    VwBorder(h, c.style, 7, 0);
    VwShadow(h, TextOf("\xB1"), 8, 0);
    VwRefresh();
    // The low byte of a cell is its character: 0xDA is the top-left corner of style 1 and 0x20 a
    // blank.
    EXPECT_EQ(simCell(c.probeRow, c.probeCol) & 0xFF, c.frame ? 0xDA : 0x20)
        << c.what;
    EXPECT_EQ(simCell(c.shadowRow, c.shadowCol) & 0xFF, c.shadow ? 0xB1 : 0x20)
        << c.what;
  }
}

TEST_F(Refresh, WindowAtTheLargestMoveKeepsItsFrameAndLosesItsShadow) {
  const int16_t h = Open(3, 5, 2, 2, 4, 6);
  VwPrint(h, TextOf("abcdefghijklmno"));
  VwBorder(h, 1, 7, 0);
  VwShadow(h, TextOf("\xB1"), 8, 0);

  // The 3 × 5 view covers rows 21–23 and columns 74–78 and its frame ends at row 24, column 79,
  // which leaves row 25 and column 80 for the shadow.
  VwMove(h, 21, 74);  // the shadow still fits
  VwRefresh();
  EXPECT_EQ(ScreenText(20, 73, 25, 80), (Picture{
                                            "┌─────┐ ",
                                            "│abcde│▒",
                                            "│fghij│▒",
                                            "│klmno│▒",
                                            "└─────┘▒",
                                            " ▒▒▒▒▒▒▒",
                                        }));

  // One step further, the frame ends exactly on row 25 and column 80, and the shadow would need
  // row 26 and column 81.
  VwMove(h, 22, 75);  // the shadow falls off the right and bottom edges
  VwRefresh();
  EXPECT_EQ(ScreenText(21, 74, 25, 80), (Picture{
                                            "┌─────┐",
                                            "│abcde│",
                                            "│fghij│",
                                            "│klmno│",
                                            "└─────┘",
                                        }));
}

TEST_F(Refresh, RecolouringShadowKeepsWhatLiesBeneathUpToTheScreensEdges) {
  struct Case {
    const char* what;
    int16_t top, left;  // where VwMove puts the view
    Picture text;       // rows 20-25, columns 73-80
    Picture colours;
  };
  const Case cases[] = {
      {"the strips end in the last column and on the last row",
       21,
       74,
       {"┌─────┐b", "│     │c", "│     │d", "│     │e", "└─────┘f", "tuvwxyz "},
       {"........", ".......s", ".......s", ".......s", ".......s",
        ".sssssss"}},
      {"the right strip in the last column, the bottom strip below the screen",
       22,
       74,
       {"       b", "┌─────┐c", "│     │d", "│     │e", "│     │f", "└─────┘ "},
       {"........", "........", ".......s", ".......s", ".......s",
        ".......s"}},
      {"both strips past the screen's edges",
       22,
       75,
       {"       b", " ┌─────┐", " │     │", " │     │", " │     │", "t└─────┘"},
       {"........", "........", "........", "........", "........",
        "........"}},
  };
  for (const Case& c : cases) {
    Start(SimConfig{});
    // Characters where the strips can fall: the last column and the last row.
    for (int16_t row = 19; row <= 24; ++row) {
      VwLocate(0, row, 80);
      // Rows 19 to 24 get 'a' to 'f'. The compared picture begins at row 20, so 'b' is the first
      // letter in it.
      VwPrint(0, TextOf(std::string(1, static_cast<char>('a' + row - 19))));
    }
    // Seven letters from column 73 end in column 79, so the corner cell at row 25, column 80 stays
    // blank in the expected pictures.
    VwLocate(0, 25, 73);
    VwPrint(0, TextOf("tuvwxyz"));
    const int16_t h = Open(3, 5, 2, 2, 4, 6);
    VwBorder(h, 1, 7, 0);
    VwShadow(h, TextOf("\xFF"), 0, 7);
    VwMove(h, c.top, c.left);
    VwRefresh();
    EXPECT_EQ(ScreenText(20, 73, 25, 80), c.text) << c.what;
    EXPECT_EQ(ScreenColours(20, 73, 25, 80, {{0x07, '.'}, {0x70, 's'}}),
              c.colours)
        << c.what;
  }
}

// The frame's left side stands one column before the view, at 81 - 1 = 80, the last column on the
// screen. The title would start at column 82 and the shadow's bottom strip at column 81.
TEST_F(Refresh, ViewPastTheRightEdgeShowsOnlyItsFramesLeftSide) {
  // Placed by VwCreate one column past the screen: none of the view, the
  // right side, the title or the shadow is on it.
  const int16_t h = Open(2, 4, 5, 81, 6, 84);
  VwPrint(h, TextOf("abcdefgh"));
  VwBorder(h, 1, 7, 0);
  VwTitle(h, TextOf("TITLE"), 7, 0);
  VwShadow(h, TextOf("\xB1"), 8, 0);
  VwRefresh();
  EXPECT_EQ(ScreenText(3, 77, 8, 80),
            (Picture{"    ", "   ┌", "   │", "   │", "   └", "    "}));
}

TEST_F(Refresh, ViewsPastTheScreenOrTheBufferAreClipped) {
  // Placed by VwCreate mostly below and right of the screen.
  const int16_t off = Open(5, 10, 24, 76, 28, 85);
  VwPrint(off, TextOf("abcdefghijklmnopqrst"));
  VwBorder(off, 1, 7, 0);
  VwTitle(off, TextOf("TITLE"), 7, 0);
  VwShadow(off, TextOf("\xB1"), 8, 0);
  VwRefresh();
  // Clipping a row on the right must not shift the next one: row 25 starts with "k", character 10
  // of the text, because the buffer is 10 columns wide although only five of them are visible.
  EXPECT_EQ(ScreenText(23, 75, 25, 80),
            (Picture{"┌─TITL", "│abcde", "│klmno"}));

  // A view made larger than what is left of the buffer below its origin.
  const int16_t deep = Open(4, 6, 3, 3, 4, 6);
  VwPrint(deep, TextOf("ABCDEFGHIJKLMNOPQRSTUVWX"));
  // With the 2 × 4 view, origin (3, 3) just reaches the buffer's last row and column. Enlarging
  // the view to 4 × 6 then leaves two rows and two columns with no buffer cells behind them, and
  // these must come out blank.
  VwSetViewOrigin(deep, 3, 3);
  VwSetView(deep, 4, 6);
  VwBorder(deep, 1, 7, 0);
  VwRefresh();
  EXPECT_EQ(ScreenText(2, 2, 7, 9), (Picture{
                                        "┌──────┐",
                                        "│OPQR  │",
                                        "│UVWX  │",
                                        "│      │",
                                        "│      │",
                                        "└──────┘",
                                    }));
}

TEST_F(Refresh, LaterWindowsCoverEarlierOnes) {
  const int16_t first = Open(2, 4, 3, 3, 4, 6);
  VwPrint(first, TextOf("aaaaaaaa"));
  // The windows share two cells, row 4 in columns 5 and 6. They show "b" until VwToFront raises
  // the first window, and "a" after that.
  const int16_t second = Open(2, 4, 4, 5, 5, 8);
  VwPrint(second, TextOf("bbbbbbbb"));
  VwRefresh();
  EXPECT_EQ(ScreenText(3, 3, 5, 8), (Picture{"aaaa  ", "aabbbb", "  bbbb"}));
  VwToFront(first);
  VwRefresh();
  EXPECT_EQ(ScreenText(3, 3, 5, 8), (Picture{"aaaa  ", "aaaabb", "  bbbb"}));
}

TEST_F(Refresh, HiddenWindowsAreSkippedAndGiveUpTheCursor) {
  const int16_t lower = Open(2, 4, 3, 3, 4, 6);
  VwPrint(lower, TextOf("aaaaaaaa"));
  VwSetCursorSize(lower, 2);
  VwLocate(lower, 1, 2);
  const int16_t upper = Open(2, 4, 3, 3, 4, 6);
  VwPrint(upper, TextOf("bbbbbbbb"));
  VwSetCursorSize(upper, 0);

  VwRefresh();
  EXPECT_EQ(ScreenText(3, 3, 3, 6), Picture{"bbbb"});
  EXPECT_EQ(HardwareCursor().shape, kCursorOff);  // the top window has none

  VwSetHidden(upper, 1);
  VwRefresh();
  EXPECT_EQ(ScreenText(3, 3, 3, 6), Picture{"aaaa"});
  // The cursor passes to the lower window. Buffer position (1, 2) in a view at screen row 3,
  // column 3 is screen (3, 4), which reads back as (2, 3).
  const Cursor cursor = HardwareCursor();
  EXPECT_EQ(cursor.row, 2);
  EXPECT_EQ(cursor.col, 3);
  EXPECT_EQ(cursor.shape, 0x0E0F);

  // With every other window hidden the screen window keeps the cursor.
  VwSetHidden(lower, 1);
  VwSetCursorSize(0, 1);
  VwLocate(0, 10, 20);
  VwRefresh();
  EXPECT_EQ(ScreenText(3, 3, 3, 6), Picture{"    "});
  EXPECT_EQ(HardwareCursor().row, 9);
  EXPECT_EQ(HardwareCursor().col, 19);
  EXPECT_EQ(HardwareCursor().shape, 0x0F0F);
}

TEST_F(Refresh, HiddenScreenWindowLeavesWhatThePreviousRefreshDrew) {
  VwPrint(0, TextOf("AAA"));
  const int16_t h = Open(1, 3, 5, 5, 5, 7);
  VwPrint(h, TextOf("www"));
  VwRefresh();
  VwClose(h);
  VwClear(0);
  VwLocate(0, 1, 1);
  VwPrint(0, TextOf("BBB"));
  // A visible screen window repaints the background of the picture. While it is hidden nothing
  // overwrites the old picture, so the text of the closed window stays on the screen too.
  VwSetHidden(0, 1);
  VwRefresh();
  EXPECT_EQ(ScreenText(1, 1, 1, 3), Picture{"AAA"});
  EXPECT_EQ(ScreenText(5, 5, 5, 7), Picture{"www"});

  VwSetHidden(0, 0);
  VwRefresh();
  EXPECT_EQ(ScreenText(1, 1, 1, 3), Picture{"BBB"});
  EXPECT_EQ(ScreenText(5, 5, 5, 7), Picture{"   "});
}

TEST_F(Refresh, CursorShowsOnlyInsideTheView) {
  struct Case {
    int16_t size, row, col;  // 1-based in the buffer
    bool visible;
    uint8_t screenRow, screenCol;  // 0-based
    uint16_t shape;
  };
  // 10 × 20 buffer, 4 × 10 view from buffer (3, 6) at screen rows 5–8,
  // columns 11–20.
  const Case cases[] = {
      {2, 4, 8, true, 5, 12, 0x0E0F},      {16, 4, 8, true, 5, 12, 0x000F},
      {2, 3, 6, true, 4, 10, 0x0E0F},      {2, 6, 15, true, 7, 19, 0x0E0F},
      {0, 4, 8, false, 0, 0, kCursorOff},  {2, 2, 8, false, 0, 0, kCursorOff},
      {2, 7, 8, false, 0, 0, kCursorOff},  {2, 4, 5, false, 0, 0, kCursorOff},
      {2, 4, 16, false, 0, 0, kCursorOff},
  };
  const int16_t h = Open(10, 20, 5, 11, 8, 20);
  VwSetViewOrigin(h, 3, 6);
  for (const Case& c : cases) {
    VwSetCursorSize(h, c.size);
    VwLocate(h, c.row, c.col);
    // Puts the cursor in a known place, so that a refresh that hides it can be seen not to have
    // moved it.
    biosSetCursorPosition(0, 0);
    VwRefresh();
    const Cursor cursor = HardwareCursor();
    EXPECT_EQ(cursor.shape, c.shape) << c.row << "," << c.col;
    // Switched off, the cursor stays where it was.
    EXPECT_EQ(cursor.row, c.screenRow) << c.row << "," << c.col;
    EXPECT_EQ(cursor.col, c.screenCol) << c.row << "," << c.col;
  }
}

TEST_F(Refresh, CursorShapeFollowsTheCellHeight) {
  SimConfig mda;
  mda.displayCombination = false;
  mda.egaBios = false;
  mda.crtcPort = kMonoCrtcPort;
  mda.videoMode = kModeMono80;
  Start(mda);
  VwSetCursorSize(0, 2);
  VwRefresh();
  EXPECT_EQ(HardwareCursor().shape, 0x0C0D);  // lines 12–13 of 14
  // The monochrome adapter's video memory gets the picture.
  VwPrint(0, TextOf("mono"));
  VwRefresh();
  EXPECT_EQ(ScreenText(1, 1, 1, 4), Picture{"mono"});
}

TEST_F(Refresh, SnowCheckChangesNothingOnTheScreen) {
  const int16_t h = Small();
  VwBorder(h, 2, 14, 1);
  VwShadow(h, TextOf("\xB2"), 8, 0);
  VwTitle(h, TextOf("ab"), 15, 4);
  VwRefresh();
  const Picture text = WholeScreen();
  const std::vector<std::string> colours = WholeColours();

  // Video memory wiped, so the paced copy has to rewrite every cell.
  pcFillCells(vw.videoSegment, 0, 0x4E41, 25 * 80);
  VwSetSnow(0x0100);  // either byte counts
  EXPECT_NE(vw.snowCheck, 0);
  VwRefresh();
  EXPECT_EQ(WholeScreen(), text);
  EXPECT_EQ(WholeColours(), colours);

  // A status port that never shows a retrace still gets the picture over.
  pcFillCells(vw.videoSegment, 0, 0x4E41, 25 * 80);
  // The wait for a retrace must give up by itself; a loop without a limit would hang here.
  vw.statusPort = 0x0123;
  VwRefresh();
  EXPECT_EQ(WholeScreen(), text);
  EXPECT_EQ(WholeColours(), colours);

  VwSetSnow(0);
  EXPECT_EQ(vw.snowCheck, 0);
}

TEST(RefreshOutsideARun, DoesNothing) {
  // This resets the window system's globals but does not call VwInit, so the first refresh meets a
  // system that is not running.
  startProgram(SimConfig{});
  biosSetCursorShape(0x0607);
  const Picture before = WholeScreen();
  VwRefresh();
  EXPECT_EQ(WholeScreen(), before);
  EXPECT_EQ(HardwareCursor().shape, 0x0607);

  // VwInit takes its buffers from DOS memory, so the heap has to give some back first, as the
  // fixture's Start does.
  shrinkHeap(-100000);
  int16_t status = -1;
  VwInit(25, 80, status);
  ASSERT_EQ(status, 0);
  VwPrint(0, TextOf("drawn"));
  VwRefresh();
  VwShutdown();
  VwPrint(0, TextOf("again"));
  // Read after the shutdown, because VwShutdown sets a cursor shape of its own.
  const uint16_t shape = HardwareCursor().shape;
  VwRefresh();
  EXPECT_EQ(ScreenText(1, 1, 1, 5), Picture{"drawn"});
  EXPECT_EQ(HardwareCursor().shape, shape);
}

}  // namespace
