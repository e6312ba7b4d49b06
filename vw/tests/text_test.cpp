// Window text output: what lands in a window's buffer and where the cursor
// goes, for ordinary text, the control codes, scrolling and the edits.

#include <gtest/gtest.h>
#include <stdint.h>

#include <string>

#include "vw/tests/table_support.h"

namespace {

// The attribute takes the high byte and the character code the low byte, so Cell('i', 0x1F) is
// 0x1F69. Without the cast of ch, a code above 127 could be sign-extended where char is signed and
// spoil the attribute bits.
uint16_t Cell(char ch, uint8_t attr) {
  return static_cast<uint16_t>(attr << 8 | static_cast<uint8_t>(ch));
}

// Tests that loop over a table call PowerOn and Start again for each case, because SetUp runs just
// once per test and the windows of one case would otherwise carry over into the next.
class TextTest : public BareMachineTest {
 protected:
  // The base class has to be set up before Start is called.
  void SetUp() override {
    BareMachineTest::SetUp();
    Start();
  }

  // A window with a rows × cols buffer; the view does not matter here.
  static int16_t Window(int16_t rows, int16_t cols) {
    return Create(rows, cols, 1, 1, 1, 1);
  }

  // The length is passed along with the pointer, so a zero byte in the text does not end it. The
  // cast limits text to 65535 characters.
  static void Print(int16_t h, const std::string& text) {
    VwPrint(h, textOf(reinterpret_cast<const uint8_t*>(text.data()),
                      static_cast<uint16_t>(text.size())));
  }

  static void PrintCode(int16_t h, uint8_t code) {
    VwPrint(h, textOf(&code, 1));
  }

  // Row and column are 1-based here. Both outputs start at -1, so a getter that leaves them alone
  // fails the check instead of passing by chance.
  static void ExpectCursor(int16_t h, int row, int col) {
    int16_t r = -1;
    int16_t c = -1;
    VwGetCursor(h, r, c);
    EXPECT_EQ(r, row);
    EXPECT_EQ(c, col);
  }

  // Fills every row of h with its own letter: row 0 "aaa…", row 1 "bbb…".
  static void FillRows(int16_t h) {
    // The last row's text also fills the last cell, so scrolling must be off or the top row would
    // be lost. The cursor ends up wherever that wrap leaves it, which is why callers locate again
    // before they test anything.
    const WindowRecord& w = vw.windows[h];
    for (int row = 0; row < w.rows; ++row) {
      VwLocate(h, static_cast<int16_t>(row + 1), 1);
      Print(h, std::string(w.cols, static_cast<char>('a' + row)));
    }
  }
};

// --- Ordinary text, wrapping and scrolling -----------------------------------

TEST_F(TextTest, TextWrapsAtTheRightEdge) {
  const int16_t h = Window(3, 10);
  VwLocate(h, 1, 10);
  Print(h, "xy");
  EXPECT_EQ(BufferRowText(h, 0), "         x");
  EXPECT_EQ(BufferRowText(h, 1), "y         ");
  ExpectCursor(h, 2, 2);
}

TEST_F(TextTest, PastTheLastCellWithoutScrollingOverwritesTheLastRow) {
  const int16_t h = Window(2, 4);
  // Eight characters fill the 2 × 4 buffer exactly. With no third row to go to, the cursor returns
  // to column 1 of row 2, so the "XY" below replaces "ef" and leaves "gh" standing.
  Print(h, "abcdefgh");
  ExpectCursor(h, 2, 1);
  Print(h, "XY");
  EXPECT_EQ(BufferRowText(h, 0), "abcd");
  EXPECT_EQ(BufferRowText(h, 1), "XYgh");
}

TEST_F(TextTest, PastTheLastCellWithScrollingLosesTheTopRow) {
  const int16_t h = Window(2, 4);
  VwSetScroll(h, 1);
  Print(h, "abcdefgh");
  // The colour changes after the eighth character has been printed. That character already
  // scrolled the buffer, so the new row keeps the old colour; a scroll put off until 'i' would
  // have blanked it in 0x1F.
  VwColor(h, 15, 1);
  Print(h, "ij");
  EXPECT_EQ(BufferRowText(h, 0), "efgh");
  EXPECT_EQ(BufferRowText(h, 1), "ij  ");
  ExpectCursor(h, 2, 3);
  // The row scrolled in was blanked in the colour in force before "ij".
  EXPECT_EQ(CellAt(h, 1, 3), kBlankCell);
  EXPECT_EQ(CellAt(h, 1, 0), Cell('i', 0x1F));
}

TEST_F(TextTest, ScrollingBlanksInTheCurrentColour) {
  const int16_t h = Window(3, 5);
  VwSetScroll(h, 1);
  VwColor(h, 14, 4);
  VwLocate(h, 3, 1);
  // The 'z' lands on row 3 and the newline then scrolls it to row 2. Foreground 14 on background 4
  // gives attribute 4 * 16 + 14 = 0x4E for the blanks that come in below.
  VwPrintLine(h, textOf("z"));
  EXPECT_EQ(BufferRowText(h, 1), "z    ");
  for (int col = 0; col < 5; ++col)
    EXPECT_EQ(CellAt(h, 2, col), Cell(' ', 0x4E));
}

TEST_F(TextTest, OneRowWindowScrollJustBlanksTheRow) {
  const int16_t h = Window(1, 6);
  VwSetScroll(h, 1);
  // The 'f' fills the only row and the scroll blanks it at once, so 'g' goes into column 1 and the
  // cursor stops at column 2.
  Print(h, "abcdefg");
  EXPECT_EQ(BufferRowText(h, 0), "g     ");
  ExpectCursor(h, 1, 2);
}

TEST_F(TextTest, CellsTakeTheMappedColourOfTheMomentTheyAreWritten) {
  const int16_t h = Window(1, 8);
  VwColor(h, 14, 1);  // 1Eh
  Print(h, "a");
  // Switching to monochrome leaves the 'a' already in the buffer alone. From here on 0x1E is
  // written as 0x0F, while 0x70 passes through unchanged.
  VwSetMono(1);
  Print(h, "b");
  VwColor(h, 0, 7);  // 70h
  Print(h, "c");
  VwSetMono(0);
  EXPECT_EQ(CellAt(h, 0, 0), Cell('a', 0x1E));
  EXPECT_EQ(CellAt(h, 0, 1), Cell('b', 0x0F));
  EXPECT_EQ(CellAt(h, 0, 2), Cell('c', 0x70));
  EXPECT_EQ(vw.windows[h].attr, 0x70) << "attr is kept unmapped";
}

TEST_F(TextTest, PrintLineEndsWithANewLine) {
  struct Case {
    const char* text;
    int16_t startRow;
    int16_t scroll;
    int row, col;  // cursor afterwards, 1-based
    const char* topRow;
  };
  const Case cases[] = {
      {"", 1, 0, 2, 1, "    "},     {"ab", 1, 0, 2, 1, "ab  "},
      {"abcd", 1, 0, 3, 1, "abcd"},  // the wrap and the newline both count
      {"", 3, 0, 3, 1, "    "},      // last row, no scrolling: stays
      {"", 3, 1, 3, 1, "    "},      // last row, scrolling: scrolls
  };
  for (const Case& c : cases) {
    PowerOn(SimConfig{});
    Start();
    const int16_t h = Window(3, 4);
    VwSetScroll(h, c.scroll);
    VwLocate(h, c.startRow, 1);
    VwPrintLine(h, textOf(c.text));
    ExpectCursor(h, c.row, c.col);
    // In the cases that start on row 3 the top row is blank whether or not the buffer scrolls, so
    // they prove only the cursor position.
    EXPECT_EQ(BufferRowText(h, 0), c.topRow) << c.text;
  }
}

// Text on the last row makes the scroll visible: "ab" has to turn up one row higher.
TEST_F(TextTest, PrintLineOnTheLastRowScrollsTheTextUp) {
  const int16_t h = Window(3, 4);
  VwSetScroll(h, 1);
  VwLocate(h, 3, 1);
  VwPrintLine(h, textOf("ab"));
  EXPECT_EQ(BufferRowText(h, 1), "ab  ");
  EXPECT_EQ(BufferRowText(h, 2), "    ");
  ExpectCursor(h, 3, 1);
}

// --- Control codes -----------------------------------------------------------

TEST_F(TextTest, TabGoesToTheNextStopAndWraps) {
  struct Case {
    int16_t cols;
    int16_t startCol;  // 0-based
    int endRow;        // 0-based
    int endCol;
    int spaces;  // cells written
  };
  // Stops lie every 8 columns counted from 0, so column 5 needs 8 - 5 = 3 spaces. In a 20-column
  // row, column 17 aims for 24: three spaces finish the row and the other 24 - 20 = 4 go on the
  // next one. The last column is an exception and writes no space at all.
  const Case cases[] = {
      {80, 0, 0, 8, 8},  {80, 5, 0, 8, 3},  {80, 8, 0, 16, 8},
      {80, 7, 0, 8, 1},  {20, 17, 1, 4, 7},  // three spaces, wrap, four more
      {80, 75, 1, 0, 5},                     // five spaces end the row
      {80, 79, 1, 0, 0},                     // last column: only a new line
      {20, 19, 1, 0, 0},
  };
  for (const Case& c : cases) {
    PowerOn(SimConfig{});
    Start();
    const int16_t h = Window(3, c.cols);
    // Mark every cell so that the spaces written show.
    VwColor(h, 0, 0);
    for (int row = 0; row < 3; ++row) {
      VwLocate(h, static_cast<int16_t>(row + 1), 1);
      Print(h, std::string(static_cast<size_t>(c.cols), '.'));
    }
    // Colour 7 on 0 makes the tab's spaces equal to kBlankCell, which the dots in colour 0 on 0
    // can never match, so the count below sees the tab's cells alone.
    VwColor(h, 7, 0);
    VwLocate(h, 1, static_cast<int16_t>(c.startCol + 1));
    PrintCode(h, 9);
    ExpectCursor(h, c.endRow + 1, c.endCol + 1);
    int written = 0;
    for (int row = 0; row < 3; ++row) {
      for (int col = 0; col < c.cols; ++col) {
        if (CellAt(h, row, col) == kBlankCell) ++written;
      }
    }
    EXPECT_EQ(written, c.spaces) << c.cols << " cols from " << c.startCol;
  }
}

TEST_F(TextTest, BackspaceMovesLeftWithoutErasing) {
  const int16_t h = Window(2, 6);
  // After "abc" the cursor is in column 4 and the backspace takes it to 3, on top of the 'c',
  // which stays.
  Print(h, "abc\b");
  ExpectCursor(h, 1, 3);
  EXPECT_EQ(BufferRowText(h, 0), "abc   ");
  // A backspace in column 1 has nowhere to go: it neither leaves the row nor wraps to the one
  // above.
  Print(h, "\r\b");
  ExpectCursor(h, 1, 1);
}

TEST_F(TextTest, LineFeedKeepsTheColumn) {
  struct Case {
    int16_t startRow;
    int16_t scroll;
    int row;
    const char* topRow;  // after "ab" on the start row and a line feed
  };
  const Case cases[] = {
      {1, 0, 2, "ab    "},
      {3, 0, 3, "      "},  // last row without scrolling: nothing moves
      {3, 1, 3, "      "},
  };
  for (const Case& c : cases) {
    PowerOn(SimConfig{});
    Start();
    const int16_t h = Window(3, 6);
    VwSetScroll(h, c.scroll);
    VwLocate(h, c.startRow, 1);
    // "ab" leaves the cursor in column 3 and the line feed keeps it there. When row 3 scrolls, the
    // text moves up to row 2, which the last check looks for.
    Print(h, "ab\n");
    ExpectCursor(h, c.row, 3);
    EXPECT_EQ(BufferRowText(h, 0), c.topRow);
    EXPECT_EQ(BufferRowText(h, 1), c.scroll ? "ab    " : "      ");
  }
}

TEST_F(TextTest, CarriageReturnGoesToColumnOne) {
  const int16_t h = Window(2, 6);
  // The carriage return erases nothing, so 'X' replaces just the 'a'.
  Print(h, "abc\rX");
  EXPECT_EQ(BufferRowText(h, 0), "Xbc   ");
  ExpectCursor(h, 1, 2);
}

TEST_F(TextTest, FormFeedAndClearBlankWithoutMovingTheCursor) {
  for (bool formFeed : {true, false}) {
    PowerOn(SimConfig{});
    Start();
    const int16_t h = Window(3, 5);
    FillRows(h);
    VwLocate(h, 2, 3);
    VwColor(h, 15, 1);
    if (formFeed) {
      PrintCode(h, 12);
    } else {
      VwClear(h);
    }
    // 0x1F20 is a space in 15 on 1. The form feed and VwClear must both use the colour set after
    // the rows were filled.
    EXPECT_TRUE(BufferIsAll(h, 0x1F20));
    ExpectCursor(h, 2, 3);
  }
}

TEST_F(TextTest, ClearInMonochromeUsesTheMappedColour) {
  const int16_t h = Window(2, 3);
  VwSetMono(1);
  VwColor(h, 15, 1);
  VwClear(h);
  EXPECT_TRUE(BufferIsAll(h, 0x0F20));
  int16_t fg = -1;
  int16_t bg = -1;
  // The mapping applies to the cells written, not to the window's own colour, so the getter still
  // reports 15 on 1.
  VwGetColor(h, fg, bg);
  EXPECT_EQ(fg, 15);
  EXPECT_EQ(bg, 1);
}

TEST_F(TextTest, LowCodesAreStoredAsCharacters) {
  const int16_t h = Window(1, 10);
  // The codes from 7 to 13 are absent because they act as controls. The ten codes fill the single
  // row exactly, which works because a new window does not scroll; a scroll after the last one
  // would blank them all.
  const uint8_t codes[] = {0, 1, 2, 3, 4, 5, 6, 14, 27, 255};
  VwPrint(h, textOf(codes, sizeof codes));
  for (int i = 0; i < 10; ++i) EXPECT_EQ(CellAt(h, 0, i), 0x0700 | codes[i]);
}

TEST_F(TextTest, BellAndVerticalTabGoToTheBiosNotTheBuffer) {
  const int16_t h = Window(1, 6);
  Print(h, "ab");
  const int bells = simLog().bells;
  PrintCode(h, 7);
  PrintCode(h, 11);
  // Code 7 adds one bell and code 11 adds none. Comparing with the earlier count keeps the check
  // independent of bells rung before.
  EXPECT_EQ(simLog().bells, bells + 1);
  EXPECT_EQ(BufferRowText(h, 0), "ab    ");
  ExpectCursor(h, 1, 3);
}

// --- Cursor, size and flags
// ----------------------------------------------------

TEST_F(TextTest, LocateRefusesOutsideTheBuffer) {
  struct Case {
    int16_t row, col;
    int expectRow, expectCol;  // from (3, 4)
  };
  // Row and column are checked separately, and the row is applied even if the column is then
  // refused: from (3, 4), a request for (2, 11) ends at (2, 4).
  const Case cases[] = {
      {2, 5, 2, 5},
      {1, 1, 1, 1},
      {5, 10, 5, 10},
      {0, 5, 3, 4},
      {6, 1, 3, 4},
      {-1, 1, 3, 4},
      {256, 1, 3, 4},
      {2, 11, 2, 4},  // the row stays when only
                      // the column is refused
      {2, 0, 2, 4},
      {2, -3, 2, 4},
  };
  for (const Case& c : cases) {
    PowerOn(SimConfig{});
    Start();
    const int16_t h = Window(5, 10);
    VwLocate(h, 3, 4);
    VwLocate(h, c.row, c.col);
    ExpectCursor(h, c.expectRow, c.expectCol);
  }
}

TEST_F(TextTest, CursorSizeIsLimitedByTheCellHeight) {
  struct Case {
    int16_t size;
    int16_t stored;
  };
  // The low byte alone counts, so 256 is stored as 0. For -1 the low byte is 255, which is then
  // cut to the limit of 14.
  const Case cases[] = {{20, 14}, {14, 14}, {5, 5},   {0, 0},
                        {256, 0}, {-1, 14}, {270, 14}};
  const int16_t h = Window(2, 2);
  // The cell height is set directly, so the expected limit does not depend on the video mode after
  // Start.
  vw.scanLines = 14;
  for (const Case& c : cases) {
    VwSetCursorSize(h, c.size);
    int16_t size = -1;
    VwGetCursorSize(h, size);
    EXPECT_EQ(size, c.stored) << c.size;
  }
}

TEST_F(TextTest, ScrollFlagCountsAllSixteenBits) {
  struct Case {
    int16_t flag;
    int16_t reads;
  };
  // A nonzero flag reads back as -1. The value 256 matters because its low byte is zero: a test of
  // that byte alone would take it for off.
  const Case cases[] = {{256, -1}, {1, -1}, {-1, -1}, {0, 0}};
  const int16_t h = Window(2, 2);
  for (const Case& c : cases) {
    VwSetScroll(h, c.flag);
    int16_t flag = 7;
    VwGetScroll(h, flag);
    EXPECT_EQ(flag, c.reads) << c.flag;
  }
  int16_t flag = 7;
  VwGetScroll(0, flag);
  EXPECT_EQ(flag, -1) << "the screen window scrolls";
}

TEST_F(TextTest, InvalidHandlesDoNothing) {
  const int16_t h = Window(2, 4);
  Print(h, "ab");
  VwClose(h);
  // The first handle belonged to a window that is now closed; the others lie outside the range of
  // handles.
  const int16_t refused[] = {h, 16, -1, 300};
  for (int16_t handle : refused) {
    Print(handle, "zz");
    VwClear(handle);
    VwColor(handle, 15, 1);
    VwLocate(handle, 2, 2);
    VwInsertLine(handle);
    int16_t row = 99;
    int16_t col = 99;
    // The getters share the two variables, so a single write by one of the four would show as
    // something other than 99.
    VwGetCursor(handle, row, col);
    VwGetColor(handle, row, col);
    VwGetCursorSize(handle, row);
    VwGetScroll(handle, col);
    EXPECT_EQ(row, 99);
    EXPECT_EQ(col, 99);
  }
  // The record is read directly because the getters refuse a closed handle. curCol is 0-based, so
  // 2 is the position after "ab"; an accepted VwColor or VwLocate would have left 0x1F or 1.
  EXPECT_EQ(vw.windows[h].attr, 7);
  EXPECT_EQ(vw.windows[h].curCol, 2);
}

// --- Inserting and deleting
// ------------------------------------------------------

TEST_F(TextTest, InsertAndDeleteCharacters) {
  struct Case {
    bool insert;
    int16_t col;  // 1-based cursor column on row 2
    const char* row;
  };
  // Inserting at column 3 moves "wxyz" right and drops the 'z' instead of passing it to the next
  // row. Deleting there pulls "xyz" left and blanks the last cell.
  const Case cases[] = {
      {true, 3, "uv wxy"},  {true, 1, " uvwxy"},  {true, 6, "uvwxy "},
      {false, 3, "uvxyz "}, {false, 1, "vwxyz "}, {false, 6, "uvwxy "},
  };
  for (const Case& c : cases) {
    PowerOn(SimConfig{});
    Start();
    const int16_t h = Window(3, 6);
    FillRows(h);
    VwLocate(h, 2, 1);
    Print(h, "uvwxyz");
    // Filling row 2 wrapped the cursor onto row 3, so it has to be brought back before the edit.
    VwLocate(h, 2, c.col);
    if (c.insert) {
      VwInsertChar(h);
    } else {
      VwDeleteChar(h);
    }
    EXPECT_EQ(BufferRowText(h, 1), c.row) << c.insert << " at " << c.col;
    EXPECT_EQ(BufferRowText(h, 0), "aaaaaa");
    EXPECT_EQ(BufferRowText(h, 2), "cccccc") << "the next row is untouched";
    ExpectCursor(h, 2, c.col);
  }
}

TEST_F(TextTest, InsertAndDeleteLines) {
  struct Case {
    bool insert;
    int16_t rows;
    int16_t row;        // 1-based cursor row
    const char* after;  // first letter of each row, '.' for a blank row
  };
  // Inserting at row 2 of "abcd" pushes 'b' and 'c' down and loses 'd'; deleting there moves 'c'
  // and 'd' up and leaves the last row blank. On the last row, or in a one-row window, both simply
  // blank the row.
  const Case cases[] = {
      {true, 4, 2, "a.bc"},  {true, 4, 1, ".abc"},  {true, 4, 4, "abc."},
      {false, 4, 2, "acd."}, {false, 4, 1, "bcd."}, {false, 4, 4, "abc."},
      {true, 1, 1, "."},     {false, 1, 1, "."},
  };
  for (const Case& c : cases) {
    PowerOn(SimConfig{});
    Start();
    const int16_t h = Window(c.rows, 5);
    FillRows(h);
    // Set after the rows are filled, so the row blanked by the edit can be told from the older
    // cells by its colour.
    VwColor(h, 15, 1);
    VwLocate(h, c.row, 2);
    if (c.insert) {
      VwInsertLine(h);
    } else {
      VwDeleteLine(h);
    }
    std::string letters;
    for (int row = 0; row < c.rows; ++row) {
      const std::string text = BufferRowText(h, row);
      if (text == "     ") {
        letters.push_back('.');
        EXPECT_EQ(CellAt(h, row, 0), 0x1F20) << "blank in the current colour";
      } else {
        EXPECT_EQ(text, std::string(5, text[0]));
        letters.push_back(text[0]);
      }
    }
    EXPECT_EQ(letters, c.after) << c.insert << " at row " << c.row;
    ExpectCursor(h, c.row, 2);
  }
}

// --- Copying
// ---------------------------------------------------------------------

TEST_F(TextTest, CopyTakesCellsAsTheyAre) {
  const int16_t from = Window(3, 4);
  const int16_t to = Window(3, 4);
  VwColor(from, 14, 1);
  Print(from, "abcdefghijkl");
  // Monochrome is on and the target has a colour of its own during the copy. If either were
  // applied, the 'a' would arrive as 0x0F or 0x70 instead of 0x1E.
  VwSetMono(1);
  VwLocate(to, 2, 3);
  VwColor(to, 0, 7);
  VwCopy(from, to);
  VwSetMono(0);
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 4; ++col) {
      EXPECT_EQ(CellAt(to, row, col), CellAt(from, row, col));
    }
  }
  EXPECT_EQ(CellAt(to, 0, 0), Cell('a', 0x1E)) << "no colour mapping";
  ExpectCursor(to, 2, 3);
  EXPECT_EQ(vw.windows[to].attr, 0x70);
}

TEST_F(TextTest, CopyNeedsEqualShapes) {
  struct Case {
    int16_t rows, cols;
  };
  // A 20 × 10 window holds the same 200 cells as the 10 × 20 source, so comparing sizes alone
  // would let it through. The other two differ by one in a single dimension.
  const Case cases[] = {{20, 10}, {10, 21}, {9, 20}};
  for (const Case& c : cases) {
    PowerOn(SimConfig{});
    Start();
    const int16_t from = Window(10, 20);
    const int16_t to = Window(c.rows, c.cols);
    Print(from, "abc");
    VwCopy(from, to);
    EXPECT_TRUE(BufferIsAll(to, kBlankCell)) << c.rows << "x" << c.cols;
  }
}

TEST_F(TextTest, CopyOntoItselfOrFromAClosedWindowChangesNothing) {
  const int16_t h = Window(2, 3);
  const int16_t closed = Window(2, 3);
  Print(h, "abcdef");
  // Both windows have the same shape, so being closed is the one reason left to refuse the copy.
  Print(closed, "zzzzzz");
  VwClose(closed);
  VwCopy(h, h);
  EXPECT_EQ(BufferRowText(h, 0), "abc");
  EXPECT_EQ(BufferRowText(h, 1), "def");
  VwCopy(closed, h);
  VwCopy(h, closed);
  EXPECT_EQ(BufferRowText(h, 0), "abc");
}

TEST_F(TextTest, ScreenWindowTakesTextToo) {
  VwPrint(0, textOf("hello"));
  // Handle 0 is usable without creating a window. The sixth character checks that nothing was
  // written after the text.
  EXPECT_EQ(BufferRowText(0, 0).substr(0, 6), "hello ");
  ExpectCursor(0, 1, 6);
}

}  // namespace
