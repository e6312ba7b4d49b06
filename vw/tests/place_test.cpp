// Placement and decoration: which values the setters accept, what they
// store, and what the queries hand back.

#include <string>

#include "vw/tests/screen_picture.h"

using namespace vwInternal;

namespace {

using screen_picture::WindowScreen;

// Points into `s` without copying, so `s` must outlive the use. A temporary built from a literal
// lasts until the end of the full expression, which covers the call it is passed to.
Text TextOf(const std::string& s) {
  return Text{reinterpret_cast<const uint8_t*>(s.data()),
              static_cast<uint16_t>(s.size())};
}

// A writable view of the bytes the string already has. Its size is the room offered to the query,
// so the tests fill strings to the wanted length first.
TextField FieldOf(std::string& s) {
  return TextField{reinterpret_cast<uint8_t*>(s.data()),
                   static_cast<uint16_t>(s.size())};
}

class Placement : public WindowScreen {
 protected:
  // The base class goes first, since the window is opened on the screen it prepares. Rows 2 to 5
  // and columns 9 to 72 make the 4 × 64 view.
  void SetUp() override {
    WindowScreen::SetUp();
    // A 4 × 64 view over a 15 × 75 buffer at row 2, column 9: the banner.
    banner = Open(15, 75, 2, 9, 5, 72);
  }

  void Position(int16_t& row, int16_t& col) {
    row = -7;
    col = -7;
    VwGetPosition(banner, row, col);
  }

  int16_t banner = 0;
};

// The limits are 25 - 4 = 21 and 80 - 64 = 16. At row 22 the view itself would still fit, ending
// on row 25, but the frame's bottom line would have no row left.
TEST_F(Placement, MoveKeepsRoomForTheFrameBelowAndRight) {
  struct Case {
    int16_t row, col;
    bool accepted;
  };
  // 25 × 80 screen, 4 × 64 view: rows up to 21, columns up to 16.
  const Case cases[] = {
      {21, 16, true}, {22, 16, false}, {21, 17, false}, {1, 1, true},
      {0, 1, false},  {1, 0, false},   {256, 1, false}, {1, 256, false},
      {-1, 1, false}, {10, 5, true},
  };
  for (const Case& c : cases) {
    // Back to a known place before each case, so that a refused move must read back as 2, 9 and
    // not as the position of the case before.
    VwMove(banner, 2, 9);
    VwMove(banner, c.row, c.col);
    int16_t row = 0, col = 0;
    Position(row, col);
    if (c.accepted) {
      EXPECT_EQ(row, c.row) << c.row << "," << c.col;
      EXPECT_EQ(col, c.col) << c.row << "," << c.col;
    } else {
      EXPECT_EQ(row, 2) << c.row << "," << c.col;
      EXPECT_EQ(col, 9) << c.row << "," << c.col;
    }
  }
}

TEST_F(Placement, AViewAsWideAsTheScreenCannotMove) {
  const int16_t wide = Open(1, 80, 3, 1, 3, 80);
  // The column limit is 80 - 80 = 0 while columns start at 1, so even the column the window stands
  // in is refused. Row 1 alone would be fine, but the move is taken whole or not at all.
  VwMove(wide, 1, 1);
  int16_t row = 0, col = 0;
  VwGetPosition(wide, row, col);
  EXPECT_EQ(row, 3);
  EXPECT_EQ(col, 1);
}

TEST_F(Placement, SetViewStaysInsideTheBuffer) {
  // Only the buffer limits the view: from column 9, 75 columns would run to column 83, past the
  // screen, and the size is still stored.
  VwSetView(banner, 15, 75);
  int16_t rows = 0, cols = 0;
  VwGetView(banner, rows, cols);
  EXPECT_EQ(rows, 15);
  EXPECT_EQ(cols, 75);

  // One too many in either dimension refuses both.
  VwSetView(banner, 16, 10);
  VwSetView(banner, 10, 76);
  VwSetView(banner, 0, 10);
  VwSetView(banner, 10, 0);
  VwGetView(banner, rows, cols);
  EXPECT_EQ(rows, 15);
  EXPECT_EQ(cols, 75);
}

TEST_F(Placement, SetViewOriginStoresTheRowEvenWhenTheColumnIsRefused) {
  int16_t row = 0, col = 0;
  VwSetViewOrigin(banner, 12,
                  12);  // 4 rows from 12 end at 15; 64 from 12 at 75
  VwGetViewOrigin(banner, row, col);
  EXPECT_EQ(row, 12);
  EXPECT_EQ(col, 12);

  // The row is stored before the column is held against the buffer's width, so a caller can end up
  // with a new row and the old column.
  VwSetViewOrigin(banner, 3, 13);  // column 13 + 64 passes the buffer
  VwGetViewOrigin(banner, row, col);
  EXPECT_EQ(row, 3);
  EXPECT_EQ(col, 12);

  // None of these three changes anything. A zero in either place is refused before the row is
  // stored: 1, 0 leaves row 3 although row 1 is valid.
  VwSetViewOrigin(banner, 13, 1);  // row 13 + 4 passes the buffer
  VwSetViewOrigin(banner, 0, 1);
  VwSetViewOrigin(banner, 1, 0);
  VwGetViewOrigin(banner, row, col);
  EXPECT_EQ(row, 3);
  EXPECT_EQ(col, 12);

  // The screen window is accepted, but only at its first cell.
  VwSetViewOrigin(0, 1, 1);
  VwSetViewOrigin(0, 2, 1);
  VwGetViewOrigin(0, row, col);
  EXPECT_EQ(row, 1);
  EXPECT_EQ(col, 1);
}

TEST_F(Placement, BorderAcceptsStylesZeroToNine) {
  struct Case {
    int16_t style;
    int16_t stored;
  };
  // The order matters, as a refused style leaves the one from the case before: 10 and -1 still
  // read 9. The foreground of 20 comes back as given, not cut to sixteen colours.
  const Case cases[] = {{1, 1}, {9, 9}, {10, 9}, {-1, 9}, {0, 0}, {256, 0}};
  for (const Case& c : cases) {
    VwBorder(banner, c.style, 20, 3);
    int16_t style = -7, fg = -7, bg = -7;
    VwGetBorder(banner, style, fg, bg);
    EXPECT_EQ(style, c.stored) << c.style;
    EXPECT_EQ(fg, 20);
    EXPECT_EQ(bg, 3);
  }
}

TEST_F(Placement, TitleKeepsSeventyCharactersAndReadsBackIntoAnyString) {
  const std::string long75(75, 'T');
  VwTitle(banner, TextOf(long75), 14, 1);
  std::string whole(70, '-');
  int16_t length = 0, fg = 0, bg = 0;
  VwGetTitle(banner, FieldOf(whole), length, fg, bg);
  EXPECT_EQ(length, 70);
  EXPECT_EQ(whole, std::string(70, 'T'));
  EXPECT_EQ(fg, 14);
  EXPECT_EQ(bg, 1);

  // The length reported is that of the stored title, 26, not the 10 characters that fitted. A
  // caller can tell from it that the text was cut.
  VwTitle(banner, TextOf("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), 7, 0);
  std::string shortText(10, '-');
  VwGetTitle(banner, FieldOf(shortText), length, fg, bg);
  EXPECT_EQ(length, 26);
  EXPECT_EQ(shortText, "ABCDEFGHIJ");

  // A text longer than the title keeps its tail.
  std::string roomy(30, '-');
  VwGetTitle(banner, FieldOf(roomy), length, fg, bg);
  EXPECT_EQ(roomy, "ABCDEFGHIJKLMNOPQRSTUVWXYZ----");

  VwTitle(banner, TextOf(""), 7, 0);
  VwGetTitle(banner, FieldOf(roomy), length, fg, bg);
  EXPECT_EQ(length, 0);
}

TEST_F(Placement, ShadowTakesTheFirstCharacterOnly) {
  // The escape ends at the x, which is no hex digit; a letter from a to f there would be read as
  // part of the number.
  VwShadow(banner, TextOf("\xB1xyz"), 8, 0);
  std::string one(1, '-');
  int16_t fg = 0, bg = 0;
  VwGetShadow(banner, FieldOf(one), fg, bg);
  EXPECT_EQ(one, "\xB1");
  EXPECT_EQ(fg, 8);
  EXPECT_EQ(bg, 0);

  // An empty text stores character 0 but still sets the colours.
  VwShadow(banner, TextOf(""), 2, 5);
  std::string empty;
  fg = bg = -7;
  VwGetShadow(banner, FieldOf(empty), fg, bg);  // no string, colours still
  EXPECT_EQ(fg, 2);
  EXPECT_EQ(bg, 5);
  VwGetShadow(banner, FieldOf(one), fg, bg);
  EXPECT_EQ(one[0], '\0');
}

TEST_F(Placement, HiddenFlagReadsBackAsMinusOne) {
  int16_t flag = 7;
  // The low byte of 256 is zero, so the setter must look at the whole word to count it as hidden.
  VwSetHidden(banner, 256);
  VwGetHidden(banner, flag);
  EXPECT_EQ(flag, -1);
  VwSetHidden(banner, 0);
  VwGetHidden(banner, flag);
  EXPECT_EQ(flag, 0);
  VwSetHidden(0, 1);
  VwGetHidden(0, flag);
  EXPECT_EQ(flag, -1);
}

TEST_F(Placement, ScreenWindowRefusesPlacementAndDecoration) {
  VwMove(0, 2, 2);
  VwSetView(0, 10, 10);
  VwBorder(0, 1, 15, 1);
  VwTitle(0, TextOf("screen"), 15, 1);
  VwShadow(0, TextOf("#"), 15, 1);

  int16_t a = 0, b = 0, c = 0, length = 0;
  VwGetPosition(0, a, b);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 1);
  VwGetView(0, a, b);
  EXPECT_EQ(a, 25);
  EXPECT_EQ(b, 80);
  VwGetSize(0, a, b);
  EXPECT_EQ(a, 25);
  EXPECT_EQ(b, 80);
  VwGetBorder(0, a, b, c);
  EXPECT_EQ(a, 0);
  std::string title(6, '-');
  VwGetTitle(0, FieldOf(title), length, a, b);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(title, "------");
  std::string shadow(1, '-');
  // Unlike the title query, which leaves the field alone when there is no title, this one writes
  // the stored character, here 0.
  VwGetShadow(0, FieldOf(shadow), a, b);
  EXPECT_EQ(shadow[0], '\0');
}

TEST_F(Placement, InvalidHandlesLeaveEveryOutputAlone) {
  const int16_t handles[] = {3, 16, -1, 255};
  for (int16_t h : handles) {
    // The queries share these variables, so a write by any of them would still show in the checks
    // at the end.
    int16_t a = -7, b = -7, c = -7, length = -7;
    VwGetPosition(h, a, b);
    VwGetView(h, a, b);
    VwGetViewOrigin(h, a, b);
    VwGetSize(h, a, b);
    VwGetBorder(h, a, b, c);
    VwGetHidden(h, a);
    std::string title(4, '-');
    VwGetTitle(h, FieldOf(title), length, a, b);
    std::string shadow(1, '-');
    VwGetShadow(h, FieldOf(shadow), a, b);
    EXPECT_EQ(a, -7) << h;
    EXPECT_EQ(b, -7) << h;
    EXPECT_EQ(c, -7) << h;
    EXPECT_EQ(length, -7) << h;
    EXPECT_EQ(title, "----") << h;
    EXPECT_EQ(shadow, "-") << h;
  }
}

TEST_F(Placement, FrameStylesFiveToNineTakeExactlyEightCharacters) {
  VwSetFrame(5, TextOf("12345678"));
  std::string got(8, '-');
  VwGetFrame(5, FieldOf(got));
  EXPECT_EQ(got, "12345678");

  // Wrong lengths and built-in or unknown styles change nothing.
  VwSetFrame(5, TextOf("abcdefg"));
  VwSetFrame(5, TextOf("abcdefghi"));
  VwSetFrame(4, TextOf("abcdefgh"));
  VwSetFrame(10, TextOf("abcdefgh"));
  VwSetFrame(-1, TextOf("abcdefgh"));
  VwGetFrame(5, FieldOf(got));
  EXPECT_EQ(got, "12345678");
  // The table starts at style 1, so style 4 is entry 3.
  EXPECT_EQ(vw.frameTable[3][0], 0xD5);  // style 4 is untouched

  std::string builtIn(8, '-');
  VwGetFrame(2, FieldOf(builtIn));
  EXPECT_EQ(builtIn, "--------");
  // A field of seven gets nothing at all, where a title would be cut to fit.
  std::string tooShort(7, '-');
  VwGetFrame(5, FieldOf(tooShort));
  EXPECT_EQ(tooShort, "-------");

  std::string undefined(8, '-');
  // Style 9 was never set, so its eight characters are zeros; a built-in style leaves the field as
  // it was.
  VwGetFrame(9, FieldOf(undefined));
  EXPECT_EQ(undefined, std::string(8, '\0'));
}

// A plain TEST without the fixture, so no window has been opened and the screen window does not
// answer yet.
TEST(PlacementBeforeStart, OnlyTheFrameTableAnswers) {
  startProgram(SimConfig{});
  VwSetFrame(7, TextOf("abcdefgh"));
  std::string got(8, '-');
  VwGetFrame(7, FieldOf(got));
  EXPECT_EQ(got, "abcdefgh");

  VwSetHidden(0, 1);
  VwSetViewOrigin(0, 1, 1);
  int16_t row = -7, col = -7;
  VwGetPosition(0, row, col);
  VwGetView(0, row, col);
  EXPECT_EQ(row, -7);
  EXPECT_EQ(col, -7);
  // Read from the state directly, because the queries give no answer at this point.
  EXPECT_EQ(vw.windows[0].hidden, 0);
}

}  // namespace
