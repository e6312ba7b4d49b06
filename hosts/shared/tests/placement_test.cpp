// Where the cursor and the shell's prompt go.
#include "hosts/shared/placement.h"

#include <gtest/gtest.h>

#include <string>

#include "hosts/shared/test_support/owned_screen.h"

namespace sharedHost {
namespace {

TEST(StartCursor, WhereTheTerminalReportsIt) {
  struct Case {
    bool known;
    uint16_t row, col;  // 1-based, as reported
    uint8_t wantRow, wantCol;
  };
  // Reports count from 1, so 10,40 becomes 9,39. 50,200 is held at 24,79, and a report of 0 must
  // give 0 and not wrap below it.
  const Case cases[] = {
      {true, 1, 1, 0, 0},
      {true, 10, 40, 9, 39},
      {true, 25, 80, 24, 79},
      // a bigger terminal
      {true, 50, 200, 24, 79},
      {true, 0, 0, 0, 0},
      // not known: the last row
      {false, 10, 40, 24, 0},
  };
  for (const Case& c : cases) {
    const CellPosition got = startCursor(c.known, c.row, c.col, 25, 80);
    EXPECT_EQ(got.row, c.wantRow)
        << c.row << "," << c.col << " known " << c.known;
    EXPECT_EQ(got.col, c.wantCol)
        << c.row << "," << c.col << " known " << c.known;
  }
}

TEST(CursorAfterCommand, TheConsoleFollowsTheOutput) {
  struct Case {
    const char* what;
    bool known;
    uint16_t row, col;  // 1-based, as reported
    int termRows;
    uint8_t wantRow, wantCol;
    bool wantLineEnd;
    int wantOutputRow;
  };
  // On 25 rows a reported row 25 is row 24 from 0, the last one, and from there on the line end is
  // taken. It moves the output one row down unless the terminal ends there: reported row 31 (30
  // from 0) of 40 gives 31, but row 40 stays at 39.
  const Case cases[] = {
      {"mid screen", true, 5, 12, 25, 4, 11, false, -1},
      {"past the right edge", true, 5, 120, 40, 4, 79, false, -1},
      {"the last row", true, 25, 7, 25, 23, 0, true, 24},
      {"below the screen", true, 31, 1, 40, 23, 0, true, 31},
      {"at the terminal's bottom", true, 40, 1, 40, 23, 0, true, 39},
      // Unknown (no report, or none in time): never the last row, whose line
      // end would scroll video memory and paint the old screen over the
      // command's output.
      {"not known", false, 5, 12, 25, 23, 0, false, -1},
      {"not known, a terminal taller than the screen", false, 0, 0, 40, 23, 0,
       false, -1},
  };
  for (const Case& c : cases) {
    const AfterCommand got =
        cursorAfterCommand(c.known, c.row, c.col, 25, 80, c.termRows);
    EXPECT_EQ(got.cursor.row, c.wantRow) << c.what;
    EXPECT_EQ(got.cursor.col, c.wantCol) << c.what;
    EXPECT_EQ(got.lineEnd, c.wantLineEnd) << c.what;
    // outputRow has a meaning only with lineEnd, so the -1 in the other rows of the table is never
    // compared.
    if (c.wantLineEnd) {
      EXPECT_EQ(got.outputRow, c.wantOutputRow) << c.what;
    }
  }
}

TEST(BelowCommandOutput, ThePromptFollowsOutputBelowTheScreen) {
  struct Case {
    int outputRow;
    uint8_t cursorRow, cursorCol;
    uint8_t wantRow, wantCol;
  };
  // The prompt's own line end moves down one row, so the cursor goes to the row before outputRow:
  // 31 gives 30, though the screen has only 25 rows. A cursor already lower keeps its column too.
  // 900 would give 899, which a uint8_t cannot hold, hence 255.
  const Case cases[] = {
      {-1, 10, 5, 10, 5},    // no command output below
      {31, 10, 5, 30, 0},    // the row above the output's last
      {20, 22, 5, 22, 5},    // the cursor is lower already
      {900, 10, 5, 255, 0},  // as far as a screen row goes
  };
  for (const Case& c : cases) {
    // view() hands out pointers into this object's vectors, so it has to outlive the PcScreen made
    // from it.
    OwnedScreen owned;
    owned.cursorRow = c.cursorRow;
    owned.cursorCol = c.cursorCol;
    const PcScreen got = belowCommandOutput(owned.view(), c.outputRow);
    EXPECT_EQ(got.cursorRow, c.wantRow) << c.outputRow;
    EXPECT_EQ(got.cursorCol, c.wantCol) << c.outputRow;
  }
}

TEST(PromptAfterQuit, BelowEverythingDrawn) {
  struct Case {
    const char* what;
    int drawnRow;       // a row the program wrote something on, -1 none
    uint8_t attribute;  // of what it wrote
    const char* text;
    bool cursorOn;
    uint8_t cursorRow;
    uint8_t wantRow;
  };
  // The wanted row is the lower of the last row that shows something and the cursor's row, the
  // latter counting only while the cursor is visible. With neither, as in the last case, the
  // cursor's row stays as it was.
  const Case cases[] = {
      {"a window below the cursor", 20, 0x1F, "x", true, 5, 20},
      {"the cursor below the window", 8, 0x1F, "x", true, 15, 15},
      {"a hidden cursor below the window", 8, 0x1F, "x", false, 15, 8},
      {"blanks on black show nothing", 20, 0x07, "   ", true, 5, 5},
      {"a blank on blue shows", 20, 0x17, " ", true, 5, 20},
      {"nothing drawn, hidden cursor", -1, 0x07, "", false, 12, 12},
  };
  for (const Case& c : cases) {
    OwnedScreen owned;
    if (c.drawnRow >= 0) owned.put(c.drawnRow, 30, c.text, c.attribute);
    owned.cursorShape = c.cursorOn ? 0x0607 : kCursorOff;
    owned.cursorRow = c.cursorRow;
    // Any column but 0 would do: it lets the check below prove that the column was reset.
    owned.cursorCol = 44;
    const PcScreen got = promptAfterQuit(owned.view());
    EXPECT_EQ(got.cursorRow, c.wantRow) << c.what;
    EXPECT_EQ(got.cursorCol, 0) << c.what;
  }
}

TEST(ShowsSomething, GlyphsAndBackgroundsOfWrittenCells) {
  struct Case {
    uint16_t cell;
    bool touched;
    bool shows;
  };
  // The high byte is the attribute, the low byte the glyph. 20h, 00h and FFh are blank, so only
  // the background can make them show. That is bits 4 to 6 of the attribute: 1720h shows, while
  // 0F20h (bright foreground) and 8720h (bit 7 alone) do not.
  const Case cases[] = {
      {0x0741, true, true},  {0x0741, false, false}, {0x0720, true, false},
      {0x0700, true, false}, {0x07FF, true, false},  {0x1720, true, true},
      {0x7000, true, true},  {0x0F20, true, false},  {0x8720, true, false},
  };
  for (const Case& c : cases) {
    OwnedScreen owned;
    owned.cells[0] = c.cell;
    owned.touched[0] = c.touched ? 1 : 0;
    EXPECT_EQ(showsSomething(owned.view(), 0), c.shows) << std::hex << c.cell;
    // Follows the touched flag alone: a written blank counts here even where showsSomething is
    // false.
    EXPECT_EQ(anyTouched(owned.view()), c.touched);
  }
}

TEST(CursorVisible, Bit5OfTheStartLine) {
  struct Case {
    uint16_t shape;
    bool visible;
  };
  // The start line is the high byte, so its bit 5 is 2000h of the shape: 2607h is 0607h with the
  // cursor switched off. 1F1Fh has all the bits below it set and is still visible.
  const Case cases[] = {{0x0607, true}, {0x0E0F, true},      {0x0000, true},
                        {0x1F1F, true}, {kCursorOff, false}, {0x2607, false},
                        {0x3F1F, false}};
  OwnedScreen owned;
  for (const Case& c : cases) {
    owned.cursorShape = c.shape;
    EXPECT_EQ(cursorVisible(owned.view()), c.visible) << std::hex << c.shape;
  }
}

}  // namespace
}  // namespace sharedHost
