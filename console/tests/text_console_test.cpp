// The text console on the simulated PC: printing, line ends, scrolling,
// clearing, colours, screen rows, the key poll, the text operations and the
// fatal errors of bad arguments.
#include "console/text_console.h"

#include <gtest/gtest.h>

#include <string>

#include "console/services.h"
#include "console/tests/console_test_support.h"

using namespace consoletest;

namespace {

// Results handed out of the simulated run (its body is a plain function).
int16_t gRow;
int16_t gColumn;
// Two tests also use the first of these as a byte carrier: a value that endProgram would change is
// stored in chars[0] while the run is still going.
String255 gKey1;
String255 gKey2;
String255 gKey3;

std::string repeat(char ch, size_t n) { return std::string(n, ch); }

// Fills row `row` with a marker character so a later scroll is visible.
void markRow(int16_t row, char marker) {
  // Exactly 80 characters from column 1 fill the row and end there. The move past column 80 does
  // not scroll by itself, so even row 24 or 25 can be marked without disturbing the rows above.
  std::string line = repeat(marker, 80);
  setCursor(row, 1);
  printText(textOf(line.c_str()));
}

// From column 30 a text of 60 characters would end in column 89, past 80, so it is not split: row
// 3 stays blank and the text takes columns 1 to 60 of row 4, with the cursor at 61.
TEST(PrintText, FitRuleMovesAWhole60CharacterTextToTheNextRow) {
  startConsole(quickConfig());
  simRun([] {
    setCursor(3, 30);
    printText(textOf(repeat('a', 60).c_str()));
    gRow = cursorRow();
    gColumn = cursorColumn();
  });
  EXPECT_EQ(trimmedRow(3), "");
  EXPECT_EQ(trimmedRow(4), repeat('a', 60));
  EXPECT_EQ(gRow, 4);
  EXPECT_EQ(gColumn, 61);
}

// The limit is inclusive: 21 + 60 - 1 = 80, so the second text still fits on row 5 and nothing
// spills into row 6.
TEST(PrintText, FitsInPlaceAtColumnOneAndWhenItJustFits) {
  startConsole(quickConfig());
  simRun([] {
    setCursor(3, 1);
    printText(textOf(repeat('a', 60).c_str()));
    setCursor(5, 21);
    printText(textOf(repeat('b', 60).c_str()));  // ends in column 80
  });
  EXPECT_EQ(trimmedRow(3), repeat('a', 60));
  EXPECT_EQ(simRowText(5), repeat(' ', 20) + repeat('b', 60));
  EXPECT_EQ(trimmedRow(6), "");
}

// Ten characters from column 71 end in column 80. The position is then reported as row 6, column
// 1, not as row 5, column 81, and the next print starts there.
TEST(PrintText, ColumnEightyOneMeansTheNextRow) {
  startConsole(quickConfig());
  simRun([] {
    setCursor(5, 71);
    printText(textOf("0123456789"));
    gRow = cursorRow();
    gColumn = cursorColumn();
    // A text that does fit on no row: the next character goes to column 1.
    printText(textOf("X"));
  });
  EXPECT_EQ(gRow, 6);
  EXPECT_EQ(gColumn, 1);
  EXPECT_EQ(simRowText(5).substr(70), "0123456789");
  EXPECT_EQ(trimmedRow(6), "X");
}

// 100 characters cannot fit on one row, so the text is split: 80 on row 2 and 20 on row 3, which
// leaves the cursor in column 21.
TEST(PrintText, LongTextWrapsAtColumnEightyOne) {
  startConsole(quickConfig());
  simRun([] {
    setCursor(2, 1);
    printText(textOf((repeat('a', 80) + repeat('b', 20)).c_str()));
    gRow = cursorRow();
    gColumn = cursorColumn();
  });
  EXPECT_EQ(simRowText(2), repeat('a', 80));
  EXPECT_EQ(trimmedRow(3), repeat('b', 20));
  EXPECT_EQ(gRow, 3);
  EXPECT_EQ(gColumn, 21);
}

// After "ab" the cursor is in column 7, so the long text first moves to row 3. Its 300 characters
// are 3 * 80 + 60: rows 3 to 5 are full and row 6 holds the last 60.
TEST(PrintText, A300CharacterTextEndsTheLineFirstUnlessInColumnOne) {
  startConsole(quickConfig());
  simRun([] {
    setCursor(2, 5);
    printText(textOf("ab"));
    printText(textOf(repeat('c', 300).c_str()));
  });
  EXPECT_EQ(trimmedRow(2), "    ab");
  EXPECT_EQ(simRowText(3), repeat('c', 80));
  EXPECT_EQ(simRowText(6), repeat('c', 60) + repeat(' ', 20));
}

// A cell holds the attribute in its high byte and the character code in its low byte. Colour 14 on
// 1 gives 0x1E, so 'a' (0x61) is stored as 0x1E61. Codes 1, 7 and 27 must land in cells like
// letters, and code 7 must not sound the bell.
TEST(PrintText, UsesTheCurrentColourAndStoresControlCharacters) {
  startConsole(quickConfig());
  simRun([] {
    setCursor(2, 1);
    setColor(14, 1);
    const uint8_t text[] = {'a', 1, 7, 27};
    printText(textOf(text, 4));
  });
  EXPECT_EQ(simCell(2, 1), 0x1E61);
  EXPECT_EQ(simCell(2, 2), 0x1E01);
  EXPECT_EQ(simCell(2, 3), 0x1E07);
  EXPECT_EQ(simCell(2, 4), 0x1E1B);
  EXPECT_EQ(simLog().bells, 0);
}

// With 25 rows the text area is rows 1 to 24. A line end on row 24 moves that area up by one, so
// the marker of row 24 appears on row 23, while row 25 is outside the area and keeps its text.
TEST(EndLine, ScrollsTheTextAreaAndLeavesTheLastRow) {
  startConsole(quickConfig());
  simRun([] {
    markRow(1, '1');
    markRow(24, 'x');
    markRow(25, 'z');
    setCursor(24, 1);
    setColor(7, 1);
    endLine();
    gRow = cursorRow();
    gColumn = cursorColumn();
  });
  EXPECT_EQ(simRowText(1), repeat(' ', 80));  // row 1 scrolled away
  EXPECT_EQ(simRowText(23), repeat('x', 80));
  EXPECT_EQ(simRowText(24), repeat(' ', 80));
  EXPECT_EQ(simAttr(24, 1), 0x17);  // cleared in the current colour
  EXPECT_EQ(simRowText(25), repeat('z', 80));
  EXPECT_EQ(gRow, 24);
  EXPECT_EQ(gColumn, 1);
}

// Row 25 can be printed on but does not scroll. A line end there scrolls rows 1 to 24 and puts the
// cursor on row 24, so the status text stays where it is.
TEST(EndLine, OnTheLastScreenRowScrollsToTheTextAreaBottom) {
  startConsole(quickConfig());
  simRun([] {
    markRow(24, 'x');
    setCursor(25, 1);
    printText(textOf("status"));
    endLine();
    gRow = cursorRow();
  });
  EXPECT_EQ(simRowText(23), repeat('x', 80));
  EXPECT_EQ(trimmedRow(24), "");
  EXPECT_EQ(trimmedRow(25), "status");
  EXPECT_EQ(gRow, 24);
}

// Filling row 24 cannot report row 25, which is outside the text area, so the position reads row
// 24, column 1. The scroll is still pending at that point: the full row must remain visible until
// more output needs the space.
TEST(EndLine, AFullBottomRowReportsTheSameRow) {
  startConsole(quickConfig());
  simRun([] {
    setCursor(24, 1);
    printText(textOf(repeat('y', 80).c_str()));
    gRow = cursorRow();
    gColumn = cursorColumn();
  });
  EXPECT_EQ(gRow, 24);
  EXPECT_EQ(gColumn, 1);
  EXPECT_EQ(simRowText(24), repeat('y', 80));  // not scrolled yet
}

// Colour 15 on 4 is attribute 0x4F, expected in all 80 cells of rows 1 to 24. Row 25 was marked
// before setColor, so it must keep both its text and its attribute 0x07.
TEST(ClearText, PaintsTheTextAreaAndHomesTheCursor) {
  startConsole(quickConfig());
  simRun([] {
    markRow(25, 'z');
    markRow(10, 'x');
    setColor(15, 4);
    clearText();
    gRow = cursorRow();
    gColumn = cursorColumn();
  });
  std::string redAttrs;
  for (int i = 0; i < 80; ++i) redAttrs += "4F";
  for (int row = 1; row <= 24; ++row) {
    EXPECT_EQ(simRowText(row), repeat(' ', 80)) << row;
    EXPECT_EQ(simRowAttrs(row), redAttrs) << row;
  }
  EXPECT_EQ(simRowText(25), repeat('z', 80));
  EXPECT_EQ(simAttr(25, 1), 0x07);
  EXPECT_EQ(gRow, 1);
  EXPECT_EQ(gColumn, 1);
}

struct ColourCase {
  int16_t foreground;
  int16_t background;
  uint8_t attr;
};

// Inputs of the simulated run: its body cannot capture, so the colours of the current case are
// passed through these.
int16_t gFore;
int16_t gBack;

// Starts a new console for each case, so no colour carries over from the one before, and reads the
// result from the attribute of a printed cell.
void expectColours(const SimConfig& config, const ColourCase* cases, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    startConsole(config);
    gFore = cases[i].foreground;
    gBack = cases[i].background;
    simRun([] {
      setColor(gFore, gBack);
      setCursor(1, 1);
      printText(textOf("x"));
    });
    EXPECT_EQ(simAttr(1, 1), cases[i].attr)
        << cases[i].foreground << " on " << cases[i].background;
  }
}

// The low four bits of the foreground stay as they are, its 16 becomes the blink bit 0x80, and the
// low three bits of the background go to bits 4 to 6. So 20 on 0 is 16 + 4, giving 0x84, and 7 on
// 9 keeps 9 & 7 = 1, giving 0x17.
TEST(SetColor, PacksForegroundBlinkAndBackground) {
  const ColourCase cases[] = {{15, 4, 0x4F},
                              {20, 0, 0x84},
                              {18, 0, 0x82},
                              {5, 0, 0x05},
                              {0, 7, 0x70},
                              {7, 9, 0x17},  // background bit 3 does not reach
                                             // the attribute
                              {31, 15, 0xFF},
                              {16, 0, 0x80},
                              {0, 0, 0x00}};
  expectColours(quickConfig(), cases, sizeof cases / sizeof cases[0]);
}

// A background survives here when its low three bits are 7 and those of the foreground are 0: 8 on
// 7 gives 0x78, but 1 on 7 drops to 0x01. Blink is independent of that: 16 on 15 gives 0xF0 and 23
// on 1 gives 0x87.
TEST(SetColor, EgaMonochromeModeKeepsOnlyReverseVideoBackgrounds) {
  SimConfig config = quickConfig();
  config.displayCombination = false;  // an EGA BIOS has no such call
  config.videoMode = kModeMono80;
  config.crtcPort = kMonoCrtcPort;
  config.egaMonochrome = 1;
  const ColourCase cases[] = {{15, 4, 0x0F}, {0, 7, 0x70},   {8, 7, 0x78},
                              {1, 7, 0x01},  {16, 15, 0xF0}, {23, 1, 0x87}};
  expectColours(config, cases, sizeof cases / sizeof cases[0]);
}

// The video mode and port are those of the EGA monochrome test, yet 15 on 4 keeps its background
// here. The mode alone therefore must not decide whether backgrounds are dropped.
TEST(SetColor, VgaMonochromeModeKeepsBackgrounds) {
  SimConfig config = quickConfig();
  config.videoMode = kModeMono80;
  config.crtcPort = kMonoCrtcPort;
  config.combinationCode = 0x07;
  const ColourCase cases[] = {{15, 4, 0x4F}};
  expectColours(config, cases, 1);
}

// Row 25 lies outside the scrolling text area but is a valid target. The status shows that the
// body returned normally instead of ending in a fatal error, and printing in column 80 moves the
// position to row 2, column 1.
TEST(SetCursor, AcceptsTheLastScreenRowAndEveryColumn) {
  startConsole(quickConfig());
  int status = simRun([] {
    setCursor(25, 1);
    printText(textOf("a"));
    setCursor(1, 80);
    printText(textOf("b"));
    gRow = cursorRow();
    gColumn = cursorColumn();
  });
  EXPECT_EQ(status, kSimReturned);
  EXPECT_EQ(trimmedRow(25), "a");
  EXPECT_EQ(simRowText(1).substr(79), "b");
  EXPECT_EQ(gRow, 2);
  EXPECT_EQ(gColumn, 1);
}

// A bad argument: report, "Hit any key", a wait for a key typed after that
// text, exit status 0.
struct FatalCase {
  const char* name;
  // A plain function pointer, so the lambdas in the table must not capture anything.
  void (*body)();
  const char* report;
};

// Most values lie just outside a limit: rows 1 to 25, columns 1 to 80, foregrounds 0 to 31,
// backgrounds 0 to 15. For setScreenRows, 30 shows that a count between 25 and 43 is refused as
// well. The report names the operation that was called.
const FatalCase kFatalCases[] = {
    {"row 26", [] { setCursor(26, 1); },
     "Illegal function call in module TARVO at setCursor"},
    {"column 81", [] { setCursor(5, 81); },
     "Illegal function call in module TARVO at setCursor"},
    {"row 0", [] { setCursor(0, 5); },
     "Illegal function call in module TARVO at setCursor"},
    {"column 0", [] { setCursor(5, 0); },
     "Illegal function call in module TARVO at setCursor"},
    {"foreground 32", [] { setColor(32, 0); },
     "Illegal function call in module TARVO at setColor"},
    {"foreground -1", [] { setColor(-1, 0); },
     "Illegal function call in module TARVO at setColor"},
    {"background 16", [] { setColor(7, 16); },
     "Illegal function call in module TARVO at setColor"},
    {"rows 30", [] { setScreenRows(30); },
     "Illegal function call in module TARVO at setScreenRows"},
    {"rows 0", [] { setScreenRows(0); },
     "Illegal function call in module TARVO at setScreenRows"},
};

TEST(FatalError, BadArgumentsReportAndWaitForAFreshKey) {
  for (const FatalCase& c : kFatalCases) {
    SimConfig config = quickConfig();
    // The first key comes before the report and must not count.
    config.keys = {{0, 'a'}, {200, 'b'}};
    startConsole(config);
    int status = simRun(c.body);
    EXPECT_EQ(status, 0) << c.name;
    // rowWith gives 0 when no row holds the text; the assertion stops here then, because the
    // checks below need a real row.
    int reportRow = rowWith(c.report);
    ASSERT_NE(reportRow, 0) << c.name;
    EXPECT_EQ(trimmedRow(reportRow), c.report) << c.name;
    int hitRow = rowWith("Hit any key to return to system");
    EXPECT_GT(hitRow, reportRow) << c.name;
    EXPECT_GE(simTicks(), 200u) << c.name;  // ended by the second key
  }
}

// Both keys are already buffered when the bad call is made, so the wait has nothing left to end it
// and the run must reach its time limit. If buffered keys counted, the run would end with status 0
// instead.
TEST(FatalError, AKeyTypedBeforeTheReportNeverEndsTheWait) {
  SimConfig config = quickConfig();
  config.limitSeconds = 30;
  config.keys = {{0, 'a'}, {1, 'b'}};
  startConsole(config);
  EXPECT_EQ(simRun([] {
              while (simTicks() < 2) pcIdle(10);  // both keys are in the buffer
              setCursor(99, 1);
            }),
            kSimTimedOut);
  EXPECT_NE(rowWith("Hit any key to return to system"), 0);
}

// In setColor(15, 16) the foreground is valid and only the background is not. Both arguments must
// be checked before either is stored; otherwise the report would appear in 15 instead of 14, which
// is 0x0E on black.
TEST(FatalError, TheFailedOperationHasNoEffect) {
  SimConfig config = quickConfig();
  config.keys = {{100, 'k'}};
  startConsole(config);
  simRun([] {
    setCursor(3, 3);
    setColor(14, 0);
    setColor(15, 16);
  });
  // The report is printed in the colour before the failing call.
  int row = rowWith("Illegal function call");
  ASSERT_NE(row, 0);
  EXPECT_EQ(simAttr(row, 1), 0x0E);
  EXPECT_EQ(row, 4);  // the line at row 3 was ended first
}

TEST(SetScreenRows, FortyThreeRowsThenBackAtTheEnd) {
  SimConfig config = quickConfig();
  startConsole(config);
  int status = simRun([] {
    setScreenRows(43);
    gRow = cursorRow();
    gColumn = cursorColumn();
    gKey1 = String255{};
    gKey1.length = 1;
    // Read inside the run because endProgram switches back to 25 rows, so pcScreen() can no longer
    // show 43 afterwards.
    gKey1.chars[0] = static_cast<uint8_t>(pcScreen().rows);
    endProgram();
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(gRow, 1);
  EXPECT_EQ(gColumn, 1);
  EXPECT_EQ(gKey1.chars[0], 43);
  ASSERT_EQ(simLog().modeSets.size(), 2u);
  EXPECT_EQ(simLog().modeSets[0], 43);
  EXPECT_EQ(simLog().modeSets[1], 25);  // the start-up mode again, cleared
  EXPECT_EQ(pcScreen().rows, 25);
  // The console hides the cursor at its start, so the end must bring back the shape that was
  // configured before it.
  EXPECT_EQ(pcScreen().cursorShape, config.cursorShape);
}

// The switch back from 43 rows clears the screen, and the rows above the
// cursor come back at the top (the last 24 where there are more), so that a
// message printed last stays readable; the cursor follows them.
int16_t gLastRow;
bool gEndTheLine;

TEST(SetScreenRows, TheRowsAboveTheCursorComeBackAtTheEnd) {
  struct Case {
    const char* name;
    int16_t lastRow;  // rows 1..lastRow hold "row NN"
    bool endTheLine;  // the cursor on the next row, or just after the text
    int firstKept;    // the row that comes back as row 1
    int keptRows;
    int cursorRow;  // 1-based, after the end
    int cursorColumn;
  };
  // With 40 lines ended, the cursor is on row 41 and the last 24 rows above it are 17 to 40, which
  // come back as rows 1 to 24 with the cursor on row 25. With the cursor still within row 30, that
  // row counts among the 24: rows 7 to 30 come back, and the cursor stands on row 24, column 7,
  // after the six characters of the label.
  const Case cases[] = {
      {"a message on row 1", 1, true, 1, 1, 2, 1},
      {"rows down to 40", 40, true, 17, 24, 25, 1},
      {"the cursor within row 30", 30, false, 7, 24, 24, 7},
      {"nothing printed", 0, true, 0, 0, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gLastRow = c.lastRow;
    gEndTheLine = c.endTheLine;
    startConsole(quickConfig());
    int status = simRun([] {
      setScreenRows(43);
      for (int16_t r = 1; r <= gLastRow; ++r) {
        char label[] = "row 00";
        label[4] = static_cast<char>('0' + r / 10);
        label[5] = static_cast<char>('0' + r % 10);
        setCursor(r, 1);
        printText(textOf(label));
        // The last line stays open when the case asks for it, which leaves the cursor just after
        // its text.
        if (r < gLastRow || gEndTheLine) endLine();
      }
      endProgram();
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(pcScreen().rows, 25);
    // Rows beyond the kept ones are checked too: the wanted text stays empty there, so leftovers
    // of the 43-row screen would show up.
    for (int row = 1; row <= 25; ++row) {
      std::string want;
      if (row <= c.keptRows) {
        const int from = c.firstKept + row - 1;
        want = "row " + std::to_string(from / 10) + std::to_string(from % 10);
      }
      EXPECT_EQ(trimmedRow(row), want) << "row " << row;
    }
    // pcScreen() counts rows and columns from 0, the table from 1.
    EXPECT_EQ(pcScreen().cursorRow + 1, c.cursorRow);
    EXPECT_EQ(pcScreen().cursorCol + 1, c.cursorColumn);
  }
}

// The end after 43 rows leaves the adapter as it was found: a VGA gets back
// the scan lines of its start-up mode (its cell height with them), which it
// would otherwise keep at the 43-row mode's 350; an EGA has 350 anyway. The
// same holds for a switch back to 25 rows.
TEST(SetScreenRows, TheStartUpScanLinesComeBack) {
  struct Case {
    const char* name;
    sharedHost::AdapterKind adapter;
    // Start-up cell height in scan lines; with 25 rows it gives the line count in the name, such
    // as 25 * 16 = 400 or 25 * 14 = 350.
    uint8_t charHeight;
    bool backTo25First;
  };
  const Case cases[] = {
      {"VGA, 400 lines", sharedHost::AdapterKind::kVga, 16, false},
      {"VGA, 400 lines, back to 25 rows", sharedHost::AdapterKind::kVga, 16,
       true},
      {"VGA, 200 lines", sharedHost::AdapterKind::kVga, 8, false},
      {"VGA, 350 lines", sharedHost::AdapterKind::kVga, 14, false},
      {"EGA", sharedHost::AdapterKind::kEga, 14, false},
  };
  for (const Case& c : cases) {
    SimConfig config = quickConfig();
    // Replaces just the adapter part of the configuration. The height and cursor shape of the case
    // are set after it, so they hold whatever the preset contains.
    static_cast<AdapterAnswers&>(config) = sharedHost::adapterPreset(c.adapter);
    config.charHeight = c.charHeight;
    config.cursorShape = underlineCursor(c.charHeight);
    startConsole(config);
    // Taken after the start and before any mode change, as the value that must be back at the end.
    const uint8_t displayData =
        pcPeekByte(kBiosDataSegment, kBdaVgaDisplayData);
    // Static, so that the lambda can read it without a capture. It is assigned separately because
    // an initialiser would run for the first case only.
    static bool backTo25First;
    backTo25First = c.backTo25First;
    int status = simRun([] {
      setScreenRows(43);
      if (backTo25First) {
        setScreenRows(25);
        // Keeps the cell height seen right after the switch back to 25 rows. The checks after the
        // run could not tell whether that switch or the end of the program restored it.
        gKey1 = String255{};
        gKey1.length = 1;
        gKey1.chars[0] = pcPeekByte(kBiosDataSegment, kBdaCharHeight);
      }
      endProgram();
    });
    EXPECT_EQ(status, 0) << c.name;
    if (c.backTo25First) {
      EXPECT_EQ(gKey1.chars[0], c.charHeight) << c.name;
    }
    EXPECT_EQ(pcPeekByte(kBiosDataSegment, kBdaCharHeight), c.charHeight)
        << c.name;
    EXPECT_EQ(pcPeekByte(kBiosDataSegment, kBdaVgaDisplayData), displayData)
        << c.name;
    EXPECT_EQ(pcScreen().rows, 25) << c.name;
    EXPECT_EQ(pcScreen().cursorShape, config.cursorShape) << c.name;
  }
}

// The text area ends one row above the bottom in this mode too: a line end on row 42 scrolls rows
// 1 to 42, and row 43 stays.
TEST(SetScreenRows, TheTextAreaOfFortyThreeRowsEndsAtRow42) {
  startConsole(quickConfig());
  simRun([] {
    setScreenRows(43);
    markRow(42, 'x');
    markRow(43, 'z');
    setCursor(42, 1);
    endLine();
  });
  EXPECT_EQ(simRowText(41), repeat('x', 80));
  EXPECT_EQ(trimmedRow(42), "");
  EXPECT_EQ(simRowText(43), repeat('z', 80));
}

TEST(SetScreenRows, FortyThreeRowsOnAnEgaMonochromeDisplayStayMonochrome) {
  SimConfig config = quickConfig();
  config.displayCombination = false;  // an EGA BIOS has no such call
  config.videoMode = kModeMono80;
  config.crtcPort = kMonoCrtcPort;
  config.egaMonochrome = 1;
  startConsole(config);
  simRun([] {
    setScreenRows(43);
    setColor(15, 4);
    setCursor(42, 1);
    printText(textOf("x"));
  });
  // The cell checked below is row 42, column 1: 41 rows of 160 bytes (80 cells of two bytes)
  // precede it. Its word 0x0F78 is attribute 0x0F, with background 4 dropped, and 'x' (0x78).
  EXPECT_EQ(pcScreen().rows, 43);
  EXPECT_TRUE(pcScreen().mono);
  // The text is where a monochrome screen shows it, with no background.
  EXPECT_EQ(pcPeekWord(kMonoVideoSegment, 41 * 160), 0x0F78);
}

// Asking for the current row count must not set a mode, since that would clear the screen and move
// the cursor. Without an EGA BIOS, 43 rows is a bad argument, and it has to be refused before any
// mode is set.
TEST(SetScreenRows, SameRowsDoNothingAndNoEgaIsFatal) {
  startConsole(quickConfig());
  simRun([] {
    setCursor(5, 5);
    setScreenRows(25);
    gRow = cursorRow();
  });
  EXPECT_TRUE(simLog().modeSets.empty());
  EXPECT_EQ(gRow, 5);

  SimConfig cga = quickConfig();
  cga.displayCombination = false;
  cga.egaBios = false;
  // Ends the wait of the fatal error, so that the run finishes with status 0 rather than at its
  // time limit.
  cga.keys = {{100, 'k'}};
  startConsole(cga);
  EXPECT_EQ(simRun([] { setScreenRows(43); }), 0);
  EXPECT_NE(rowWith("Illegal function call in module TARVO at setScreenRows"),
            0);
  EXPECT_TRUE(simLog().modeSets.empty());
}

// readKey does not wait: with no key typed it returns an empty text. Esc gives one character, and
// F1 gives two, a 0 followed by its scan code 59. Each call takes one key, in the order typed.
TEST(ReadKey, EmptyOneOrTwoCharacters) {
  SimConfig config = quickConfig();
  config.keys = {{1, kKeyEsc}, {2, kKeyF1}};
  startConsole(config);
  simRun([] {
    gKey1 = readKey();  // nothing typed yet at tick 0
    while (simTicks() < 3) pcIdle(10);
    gKey2 = readKey();
    gKey3 = readKey();
  });
  EXPECT_EQ(gKey1.length, 0);
  EXPECT_EQ(str(gKey2), "\x1b");
  ASSERT_EQ(gKey3.length, 2);
  EXPECT_EQ(gKey3.chars[0], 0);
  EXPECT_EQ(gKey3.chars[1], 59);
}

TEST(ConsoleStart, TakesTheCursorWhereDosLeftItAndHidesIt) {
  struct Case {
    uint8_t dosRow, dosCol;
    int16_t row, column;
  };
  // DOS positions count from 0 and console positions from 1, so 10, 5 becomes 11, 6. DOS row 24
  // would be row 25, which is outside the text area, so the console starts on row 24 instead.
  const Case cases[] = {{10, 5, 11, 6}, {24, 0, 24, 1}, {0, 79, 1, 80}};
  for (const Case& c : cases) {
    SimConfig config = quickConfig();
    config.cursorRow = c.dosRow;
    config.cursorCol = c.dosCol;
    startConsole(config);
    // Checked before the run, so the cursor must already be hidden by the start itself.
    EXPECT_EQ(pcScreen().cursorShape, kCursorOff);
    simRun([] {
      gRow = cursorRow();
      gColumn = cursorColumn();
    });
    EXPECT_EQ(gRow, c.row);
    EXPECT_EQ(gColumn, c.column);
  }
}

Text t(const char* s) { return textOf(s); }

TEST(TextOperations, CompareText) {
  startConsole(quickConfig());
  struct Case {
    const char* a;
    const char* b;
    int sign;
  };
  // The order is by character code, not by time or number: "9:00:00" sorts after "24:00:00"
  // because '9' is greater than '2'. A text that is the beginning of the other sorts first, as
  // "24" does before "24:00:00", and the empty text sorts before any other.
  const Case cases[] = {{"24:00:00", "24:00:00", 0},
                        {"24:00:01", "24:00:00", 1},
                        {"24", "24:00:00", -1},
                        {"", "00:00:00", -1},
                        {"", "", 0},
                        {"9:00:00", "24:00:00", 1},
                        {"-1", "00:00:00", -1},
                        {"a", "24:00:00", 1},
                        {"12:75:00", "24:00:00", -1}};
  for (const Case& c : cases) {
    int16_t result = compareText(t(c.a), t(c.b));
    // Reduced to its sign, because callers may rely on that alone and not on the size of the
    // result.
    int sign = result < 0 ? -1 : result > 0 ? 1 : 0;
    EXPECT_EQ(sign, c.sign) << c.a << " vs " << c.b;
  }
  // Bytes compare unsigned: 200 sorts after 'z'.
  const uint8_t high[] = {200};
  EXPECT_GT(compareText(textOf(high, 1), t("z")), 0);
}

TEST(TextOperations, UpperTextChangesOnlyLetters) {
  startConsole(quickConfig());
  // '`' and '{' are the codes just before 'a' and just after 'z', so they catch a range check that
  // is off by one. The byte 0x82 is above ASCII and must pass unchanged.
  const uint8_t text[] = {'d', 'i', 'r', ' ', '/', 'w', 0x82, '{', '`', 'z'};
  String255 upper = upperText(textOf(text, sizeof text));
  const uint8_t expected[] = {'D', 'I',  'R', ' ', '/',
                              'W', 0x82, '{', '`', 'Z'};
  ASSERT_EQ(upper.length, sizeof expected);
  for (size_t i = 0; i < sizeof expected; ++i)
    EXPECT_EQ(upper.chars[i], expected[i]);
}

TEST(TextOperations, FindText) {
  startConsole(quickConfig());
  struct Case {
    const char* text;
    const char* wanted;
    int16_t position;
  };
  // Positions count from 1, and 0 means not found. The first match counts, so "ab" in "abab" is at
  // 1, and a false start must not hide a later match: "ab" in "aab" is at 2. An empty wanted text
  // is found at 1, except in an empty text, where the result is 0.
  const Case cases[] = {
      {"/43", "/43", 1}, {"X /43 Y", "/43", 3}, {"/4", "/43", 0},
      {"", "/43", 0},    {"", "", 0},           {"abab", "ab", 1},
      {"aab", "ab", 2},  {"/43", "", 1},        {"xyz", "z", 3}};
  for (const Case& c : cases) {
    EXPECT_EQ(findText(t(c.text), t(c.wanted)), c.position)
        << '"' << c.text << "\" in \"" << c.wanted << '"';
  }
}

}  // namespace
