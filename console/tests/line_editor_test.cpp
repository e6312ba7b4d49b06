// The line editor and the two prompted entries: every key of the editor's
// table, insert and overwrite, the 255-character limit, the echo on the
// screen, the cursor shapes, item parsing with "Redo from start", and Ctrl+C.
#include "console/line_editor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/tests/console_test_support.h"
#include "console/text_console.h"

using namespace consoletest;

namespace {

// Control keys are told apart by their character code.
constexpr uint16_t ctrl(char letter) {
  // Keeps the low five bits of the letter, so ctrl('C') is 0x43 & 0x1F = 3. The scan code in the
  // high byte stays zero; the editor must recognize these keys by the low byte.
  return static_cast<uint16_t>(letter & 0x1F);
}
// A key word has the scan code in its high byte and the character code in its low byte. The four
// keys from here to kCtrlUnderscore have a character code; the ones after them have zero there and
// differ only in the high byte.
constexpr uint16_t kCtrlBackslash = 0x2B1C;
constexpr uint16_t kCtrlRightBracket = 0x1B1D;
constexpr uint16_t kCtrlCaret = 0x071E;
constexpr uint16_t kCtrlUnderscore = 0x0C1F;
constexpr uint16_t kCtrlHome = 0x7700;
constexpr uint16_t kCtrlPgUp = 0x8400;
constexpr uint16_t kCtrlPgDn = 0x7600;
constexpr uint16_t kAltQ = 0x1000;
constexpr uint16_t kAltM = 0x3200;
constexpr uint16_t kAlt1 = 0x7800;
constexpr uint16_t kAlt0 = 0x8100;
constexpr uint16_t kShiftF1 = 0x5400;
constexpr uint16_t kCtrlF10 = 0x6700;
constexpr uint16_t kAltF10 = 0x7100;
constexpr uint16_t kShiftF11 = 0x8700;
constexpr uint16_t kAltF12 = 0x8C00;
constexpr uint16_t kUnknownExtended = 0x9900;

// Where the hardware cursor stood the last time it was shown.
struct CursorSeen {
  // No real position is negative, so a cursor that was not shown at all fails the position checks.
  int row = -1;
  int column = -1;
  uint16_t shape = 0;
  // One entry for each showing with a visible cursor, in order and with repeats.
  std::vector<uint16_t> shapes;
};
CursorSeen gCursor;

// Starts a new record and fills it from the show callback. As showings with the cursor off are
// skipped, the position left at the end of an entry is the edit position at Enter, although the
// editor has hidden the cursor by then.
void watchCursor() {
  gCursor = CursorSeen{};
  simOnShow([] {
    PcScreen s = pcScreen();
    if (s.cursorShape == kCursorOff) return;
    // The machine counts rows and columns from 0, the console from 1.
    gCursor.row = s.cursorRow + 1;
    gCursor.column = s.cursorCol + 1;
    gCursor.shape = s.cursorShape;
    gCursor.shapes.push_back(s.cursorShape);
  });
}

// The programs handed to simRun capture nothing, so their results leave through these globals.
String255 gLine;
int16_t gRow;
int16_t gColumn;

// Types `keys` then Enter into inputLine at row 5, column 1.
void enter(const std::vector<uint16_t>& keys,
           SimConfig config = quickConfig()) {
  // Enter is added here, so the key lists of the cases leave it out. The list has to be in the
  // configuration before startConsole, which powers the machine on with it.
  std::vector<uint16_t> all = keys;
  all.push_back(kKeyEnter);
  config.keys = typed(all);
  startConsole(config);
  watchCursor();
  int status = simRun([] {
    setCursor(5, 1);
    gLine = inputLine(textOf(""));
    gRow = cursorRow();
    gColumn = cursorColumn();
  });
  // A program that runs to its end gives kSimReturned, while one ended through dosTerminate gives
  // its exit status. A failed ASSERT returns from this helper only; the calling test goes on to
  // its own checks.
  ASSERT_EQ(status, kSimReturned);
}

// One row of the key table. The position counts from 0 within the line; since the entry starts in
// column 1, the cursor is then in column position + 1.
struct EditCase {
  const char* name;
  std::vector<uint16_t> keys;
  std::string line;
  int position;  // edit position when Enter was pressed
};

TEST(LineEditor, KeyTable) {
  // A letter typed after the key under test shows where the key left the edit position and whether
  // insert mode was on. For example, Home and Ctrl+Right in "ab  cd" lead to position 4, where X
  // replaces the c: "ab  Xd", position 5. Tab stops are 8 apart: after "ab" a Tab adds six blanks,
  // and X lands at position 8.
  const EditCase cases[] = {
      {"typing", chars("abc"), "abc", 3},
      {"overwrite", join({chars("abc"), {kKeyLeft, kKeyLeft}, chars("X")}),
       "aXc", 2},
      {"insert",
       join({chars("abc"), {kKeyLeft, kKeyLeft, kKeyIns}, chars("X")}), "aXbc",
       2},
      {"Ctrl+R inserts",
       join({chars("abc"), {kKeyHome, ctrl('R')}, chars("X")}), "Xabc", 1},
      {"Ins twice",
       join({chars("abc"), {kKeyHome, kKeyIns, kKeyIns}, chars("X")}), "Xbc",
       1},
      {"Home", join({chars("abc"), {kKeyHome}, chars("X")}), "Xbc", 1},
      {"Ctrl+K", join({chars("abc"), {ctrl('K')}, chars("X")}), "Xbc", 1},
      {"End", join({chars("abc"), {kKeyHome, kKeyEnd}, chars("d")}), "abcd", 4},
      {"Ctrl+N", join({chars("abc"), {kKeyHome, ctrl('N')}, chars("d")}),
       "abcd", 4},
      {"Left at start", join({chars("a"), {kKeyHome, kKeyLeft}, chars("X")}),
       "X", 1},
      {"Ctrl+]", join({chars("ab"), {kCtrlRightBracket}, chars("X")}), "aX", 2},
      {"Right", join({chars("ab"), {kKeyHome, kKeyRight}, chars("X")}), "aX",
       2},
      {"Ctrl+\\", join({chars("ab"), {kKeyHome, kCtrlBackslash}, chars("X")}),
       "aX", 2},
      {"Right at end adds a blank", join({chars("a"), {kKeyRight}, chars("b")}),
       "a b", 3},
      {"Right at end, nothing after",
       join({chars("a"), {kKeyRight, kKeyRight}}), "a  ", 3},
      {"Backspace", join({chars("abc"), {kKeyBackspace}}), "ab", 2},
      {"Backspace in the middle",
       join({chars("abc"), {kKeyLeft, kKeyBackspace}}), "ac", 1},
      {"Backspace at start", join({chars("abc"), {kKeyHome, kKeyBackspace}}),
       "abc", 0},
      {"Del", join({chars("abc"), {kKeyHome, kKeyDel}}), "bc", 0},
      {"Del at end", join({chars("abc"), {kKeyDel}}), "abc", 3},
      {"Esc erases", join({chars("abc"), {kKeyEsc}, chars("d")}), "d", 1},
      {"Ctrl+U erases", join({chars("abc"), {ctrl('U')}, chars("d")}), "d", 1},
      {"Ctrl+Left", join({chars("ab cd"), {kKeyCtrlLeft}, chars("X")}), "ab Xd",
       4},
      {"Ctrl+Left over non-word",
       join({chars("ab--cd ef"), {kKeyCtrlLeft, kKeyCtrlLeft}}), "ab--cd ef",
       4},
      {"Ctrl+B", join({chars("ab--cd ef"), {ctrl('B'), ctrl('B'), ctrl('B')}}),
       "ab--cd ef", 0},
      {"Ctrl+Right",
       join({chars("ab  cd"), {kKeyHome, kKeyCtrlRight}, chars("X")}), "ab  Xd",
       5},
      {"Ctrl+F to the end",
       join({chars("ab  cd"), {kKeyHome, ctrl('F'), ctrl('F')}}), "ab  cd", 6},
      {"Ctrl+Right from a blank",
       join({chars("a  b"), {kKeyHome, kKeyRight, kKeyCtrlRight}}), "a  b", 3},
      {"Ctrl+End",
       join({chars("abcdef"), {kKeyLeft, kKeyLeft, kKeyLeft, kKeyCtrlEnd}}),
       "abc", 3},
      {"Ctrl+E", join({chars("abcdef"), {kKeyHome, ctrl('E')}}), "", 0},
      {"Tab", join({chars("ab"), {kKeyTab}, chars("X")}), "ab      X", 9},
      {"Ctrl+I at a stop", join({chars("abcdefgh"), {ctrl('I')}}),
       "abcdefgh        ", 16},
      {"Tab overwrites", join({chars("abcdefghij"), {kKeyHome, kKeyTab}}),
       "        ij", 8},
      {"Tab inserts", join({chars("ab"), {kKeyHome, kKeyIns, kKeyTab}}),
       "        ab", 8},
      // Moves end insert mode; Backspace, Del, Tab and Ins do not.
      {"Home ends insert",
       join({chars("abc"), {kKeyIns, kKeyHome}, chars("X")}), "Xbc", 1},
      {"Ctrl+J ends insert",
       join({chars("abc"), {kKeyHome, kKeyIns, ctrl('J')}, chars("X")}), "Xbc",
       1},
      {"Del keeps insert",
       join({chars("abc"), {kKeyHome, kKeyIns, kKeyDel}, chars("X")}), "Xbc",
       1},
      {"Backspace keeps insert",
       join({chars("abcd"),
             {kKeyLeft, kKeyLeft, kKeyIns, kKeyBackspace},
             chars("X")}),
       "aXcd", 2},
      {"Tab keeps insert",
       join({chars("abcd"), {kKeyHome, kKeyIns, kKeyTab}, chars("X")}),
       "        Xabcd", 9},
      {"Ctrl+T does nothing", join({chars("ab"), {ctrl('T')}, chars("c")}),
       "abc", 3},
      {"F1 to F12 do nothing",
       join({chars("ab"), {kKeyF1, kKeyF10, kKeyF11, kKeyF12}, chars("c")}),
       "abc", 3},
  };
  // Each case starts a fresh machine through enter, so neither insert mode nor rung bells carry
  // over from the case before.
  for (const EditCase& c : cases) {
    enter(c.keys);
    EXPECT_EQ(str(gLine), c.line) << c.name;
    // Still the entry's row, because the last visible cursor was seen before Enter ended the line.
    EXPECT_EQ(gCursor.row, 5) << c.name;
    EXPECT_EQ(gCursor.column, c.position + 1) << c.name;
    // Keys that find nothing to do, such as Del at the end or Backspace at the start, must stay
    // silent too.
    EXPECT_EQ(simLog().bells, 0) << c.name;
    // The line ends after Enter and the cursor is hidden again.
    EXPECT_EQ(gRow, 6) << c.name;
    EXPECT_EQ(gColumn, 1) << c.name;
    EXPECT_EQ(pcScreen().cursorShape, kCursorOff) << c.name;
  }
}

TEST(LineEditor, ControlCharactersTypedAreStored) {
  // The control letters that have no editing function and do not ring the bell; the editor takes
  // them as ordinary characters.
  const uint16_t stored[] = {ctrl('A'), ctrl('D'), ctrl('O'), ctrl('P'),
                             ctrl('Q'), ctrl('S'), ctrl('V'), ctrl('W'),
                             ctrl('X'), ctrl('Y'), ctrl('Z')};
  std::vector<uint16_t> keys(std::begin(stored), std::end(stored));
  enter(keys);
  // Stops the test on a wrong length, since the loop below indexes the line by the number of keys.
  ASSERT_EQ(gLine.length, keys.size());
  for (size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(gLine.chars[i], keys[i]) << i;
    // Shown as the code page glyph, not sent to the terminal as a control.
    EXPECT_EQ(simCell(5, static_cast<int>(i) + 1) & 0xFF, keys[i]) << i;
  }
  EXPECT_EQ(simLog().bells, 0);
}

// A key without a function must ring once and change neither the line, the edit position nor the
// insert mode.
TEST(LineEditor, KeysWithoutAFunctionRingTheBell) {
  const uint16_t bellKeys[] = {
      kKeyUp,          kKeyDown,        kKeyPgUp,  kKeyPgDn,  kCtrlHome,
      kCtrlPgUp,       kCtrlPgDn,       ctrl('G'), ctrl('L'), kCtrlCaret,
      kCtrlUnderscore, kKeyShiftTab,    kAltQ,     kAltM,     kAlt1,
      kAlt0,           kShiftF1,        kCtrlF10,  kAltF10,   kShiftF11,
      kAltF12,         kUnknownExtended};
  for (uint16_t key : bellKeys) {
    // Left puts the edit position on the b, and X then overwrites it. Had the key moved the
    // cursor, been stored or switched to insert mode, the line would not be "aX".
    enter({'a', 'b', kKeyLeft, key, 'X'});
    EXPECT_EQ(str(gLine), "aX") << std::hex << key;
    EXPECT_EQ(simLog().bells, 1) << std::hex << key;
  }
}

TEST(LineEditor, TheLineHoldsAtMost255Characters) {
  struct Case {
    const char* name;
    std::vector<uint16_t> extra;
    std::string tail;  // the line's last characters
    int bells;
  };
  // Each refused key rings once. Right at the end would have to add a blank, so it rings, and the
  // c after it rings again. From position 253 the next tab stop is 256, beyond the limit: the Tab
  // is refused whole, with one bell, and the two characters before the limit are not blanked.
  const Case cases[] = {
      {"256th character", chars("b"), "a", 1},
      {"inserted", {kKeyHome, kKeyIns, 'b'}, "a", 1},
      {"overwriting stays allowed", {kKeyHome, 'b'}, "a", 0},
      {"Right at the end", {kKeyRight, 'c'}, "a", 2},
      {"Tab past the end", {kKeyLeft, kKeyLeft, kKeyTab}, "a", 1},
  };
  for (const Case& c : cases) {
    // The parentheses matter: in braces, 255 and 'a' would be a list of two keys instead of 255
    // times the same key.
    enter(join({std::vector<uint16_t>(255, 'a'), c.extra}));
    EXPECT_EQ(gLine.length, 255) << c.name;
    // Index 254 is the 255th and last character, so this compares one character.
    EXPECT_EQ(str(gLine).substr(254), c.tail) << c.name;
    EXPECT_EQ(simLog().bells, c.bells) << c.name;
  }
  // Overwriting the first character: only it changed.
  enter(join({std::vector<uint16_t>(255, 'a'), {kKeyHome, 'b'}}));
  EXPECT_EQ(str(gLine), "b" + std::string(254, 'a'));
}

TEST(LineEditor, EchoWrapsAndScrollsTheTextArea) {
  SimConfig config = quickConfig();
  config.keys = typed(join({chars("0123456789abcdefghij"), {kKeyEnter}}));
  startConsole(config);
  watchCursor();
  simRun([] {
    // Row 25 lies below the text area that scrolls, so this text has to survive both scrolls.
    setCursor(25, 1);
    printText(textOf("bottom"));
    // Columns 70 to 80 take eleven of the twenty characters; the other nine wrap.
    setCursor(24, 70);
    setColor(14, 1);
    gLine = inputLine(textOf(""));
    gRow = cursorRow();
  });
  EXPECT_EQ(str(gLine), "0123456789abcdefghij");
  // The first eleven characters filled row 24, which scrolled up for the
  // rest; the endLine after Enter scrolled once more.
  EXPECT_EQ(simRowText(22).substr(69), "0123456789a");
  EXPECT_EQ(trimmedRow(23), "bcdefghij");
  // Colour 14 on background 1 is 1 × 16 + 14 = 0x1E; the attribute must scroll along with the
  // characters.
  EXPECT_EQ(simAttr(23, 1), 0x1E);
  EXPECT_EQ(trimmedRow(24), "");
  EXPECT_EQ(trimmedRow(25), "bottom");
  EXPECT_EQ(gCursor.row, 24);  // before the last scroll
  // Nine characters were left for the second row, so the cursor stood in column 10.
  EXPECT_EQ(gCursor.column, 10);
  EXPECT_EQ(gRow, 24);
}

TEST(LineEditor, ShorteningTheLineBlanksWhatWasShown) {
  enter(join(
      {chars("abcdef"), {kKeyHome, kKeyDel, kKeyDel, kKeyEnd, kKeyBackspace}}));
  // Two Dels at the start leave "cdef", and Backspace at the end takes the f.
  EXPECT_EQ(str(gLine), "cde");
  // Compares the whole row, so a character left over from the longer line would show up behind the
  // "cde".
  EXPECT_EQ(trimmedRow(5), "cde");
  enter(join({chars("abcdef"), {kKeyEsc}}));
  EXPECT_EQ(trimmedRow(5), "");
}

TEST(LineEditor, CursorShapesForOverwriteAndInsert) {
  // Start-up underline on 16-line cells; insert mode is half a cell taller.
  enter({'a', kKeyIns, 'b', kKeyIns, 'c'});
  // Reading front() of an empty vector is undefined, so the test stops here if the cursor was
  // never visible.
  ASSERT_FALSE(gCursor.shapes.empty());
  // The high byte is the first scan line of the cursor and the low byte its last: 14 to 15 here,
  // and 8 to 15 for insert mode.
  EXPECT_EQ(gCursor.shapes.front(), 0x0E0F);
  EXPECT_NE(std::find(gCursor.shapes.begin(), gCursor.shapes.end(), 0x080F),
            gCursor.shapes.end());
  EXPECT_EQ(gCursor.shape, 0x0E0F);

  // Esc ends insert mode: the cursor is an underline again.
  enter({'a', kKeyIns, kKeyEsc});
  // Checks the showing before the last one as well, so the underline must be back before the
  // entry's final showing. at() throws if there were fewer than two.
  EXPECT_EQ(gCursor.shapes.at(gCursor.shapes.size() - 2), 0x0E0F);
  EXPECT_EQ(gCursor.shape, 0x0E0F);

  // On 43 rows the entry cursor is one line at the bottom of an 8-line cell.
  SimConfig config = quickConfig();
  config.keys = typed({'a', kKeyIns, 'b', kKeyEnter});
  startConsole(config);
  watchCursor();
  simRun([] {
    setScreenRows(43);
    gLine = inputLine(textOf(""));
  });
  ASSERT_FALSE(gCursor.shapes.empty());
  EXPECT_EQ(gCursor.shapes.front(), 0x0707);
  EXPECT_NE(std::find(gCursor.shapes.begin(), gCursor.shapes.end(), 0x0407),
            gCursor.shapes.end());
}

TEST(InputLine, ReturnsTheLineAsTyped) {
  SimConfig config = quickConfig();
  config.keys = typed(join({chars("  dir \"a b\", c  "), {kKeyEnter}}));
  startConsole(config);
  simRun([] {
    setCursor(15, 9);
    gLine = inputLine(textOf("COMMAND: "));
  });
  // Outer blanks, quotes and the comma all stay, unlike in inputItem, which parses them.
  EXPECT_EQ(str(gLine), "  dir \"a b\", c  ");
  // Column 9 is index 8; the 9 characters of the prompt and the 16 typed ones make 25.
  EXPECT_EQ(simRowText(15).substr(8, 25), "COMMAND:   dir \"a b\", c  ");
}

TEST(InputLine, ThePromptHasNoFitRule) {
  SimConfig config = quickConfig();
  config.keys = typed({'x', kKeyEnter});
  startConsole(config);
  simRun([] {
    setCursor(3, 75);
    gLine = inputLine(textOf("Prompt: "));
  });
  // Columns 75 to 80 hold six characters, so the prompt is split at the screen edge instead of
  // moving whole to the next row.
  EXPECT_EQ(simRowText(3).substr(74), "Prompt");
  EXPECT_EQ(trimmedRow(4), ": x");
}

String255 gItem;

TEST(InputItem, ParsesOneItem) {
  struct Case {
    std::string typed;
    std::string item;
  };
  // Blanks around an item are dropped, but those inside quotes stay, and a comma is allowed there.
  // An unclosed quote runs to the end of the line, with its trailing blank. An empty line is a
  // valid, empty item.
  const Case cases[] = {
      {"  12:30:00  ", "12:30:00"},
      {"\"12:30:00\"", "12:30:00"},
      {"", ""},
      {"  \" a, b \"  ", " a, b "},
      {"\"unclosed, ", "unclosed, "},
      {"\"\"", ""},
      {"a b", "a b"},
      {"0", "0"},
  };
  for (const Case& c : cases) {
    SimConfig config = quickConfig();
    config.keys = typed(join({chars(c.typed), {kKeyEnter}}));
    startConsole(config);
    int status = simRun([] {
      setCursor(9, 9);
      gItem = inputItem(textOf("Using The HH:MM:SS Time Format: "));
      gRow = cursorRow();
      gColumn = cursorColumn();
    });
    ASSERT_EQ(status, kSimReturned) << c.typed;
    EXPECT_EQ(str(gItem), c.item) << c.typed;
    EXPECT_EQ(gRow, 10) << c.typed;
    EXPECT_EQ(gColumn, 1) << c.typed;
    // The item must be accepted at the first attempt.
    EXPECT_EQ(rowWith("Redo from start"), 0) << c.typed;
  }
}

TEST(InputItem, ABadlyFormedItemIsAskedForAgain) {
  // Two faults are covered, alone and together: a comma outside quotes, and anything but blanks
  // after a closing quote.
  const char* const badLines[] = {"12,30", "\"a\" b", "a,", "\"a\",b"};
  for (const char* bad : badLines) {
    SimConfig config = quickConfig();
    // The second answer is well formed and ends the entry; without it the program would wait for
    // keys until the time limit.
    config.keys =
        typed(join({chars(bad), {kKeyEnter}, chars("7"), {kKeyEnter}}));
    startConsole(config);
    simRun([] {
      setCursor(9, 9);
      gItem = inputItem(textOf("Time: "));
      gRow = cursorRow();
    });
    EXPECT_EQ(str(gItem), "7") << bad;
    // The rejected line stays on the screen as it was typed, behind the eight columns before the
    // prompt.
    EXPECT_EQ(trimmedRow(9), std::string(8, ' ') + "Time: " + bad) << bad;
    EXPECT_EQ(trimmedRow(10), "") << bad;
    EXPECT_EQ(trimmedRow(11), "Redo from start") << bad;
    // The repeated prompt starts in column 1, not in column 9 where the first one stood.
    EXPECT_EQ(trimmedRow(12), "Time: 7") << bad;
    EXPECT_EQ(gRow, 13) << bad;
  }
}

TEST(LineEntry, CtrlCEndsTheProgramAfterAKey) {
  SimConfig config = quickConfig();
  config.keys = typed({'a', 'b', ctrl('C'), 'z'});
  // Far later than the settling wait of three ticks that follows the report, so this key is still
  // to come when the keyboard is flushed.
  config.keys.push_back({300, 'q'});
  startConsole(config);
  std::vector<uint16_t> shapes;
  // Records hidden cursors too, unlike watchCursor, because the test looks for the moment when the
  // cursor goes off.
  simOnShow([&shapes] { shapes.push_back(pcScreen().cursorShape); });
  int status = simRun([] {
    setCursor(5, 1);
    gLine = inputLine(textOf("> "));
  });
  // The callback refers to the local vector, so it has to be removed before the test returns.
  simOnShow(nullptr);
  // The exit status from dosTerminate, not kSimReturned: inputLine did not return to the program.
  EXPECT_EQ(status, 0);
  EXPECT_EQ(trimmedRow(5), "> ab*Break*");
  // Hidden once the entry ends, before the start-up shape comes back.
  auto shown = std::find_if(shapes.begin(), shapes.end(),
                            [](uint16_t shape) { return shape != kCursorOff; });
  // The next search starts at this element, so there must be one.
  ASSERT_NE(shown, shapes.end());
  EXPECT_NE(std::find(shown, shapes.end(), kCursorOff), shapes.end());
  EXPECT_EQ(shapes.back(), config.cursorShape);
  EXPECT_EQ(trimmedRow(6), "Hit any key to return to system");
  // 'z' was typed ahead and flushed; only the later key ended the wait.
  EXPECT_GE(simTicks(), 300u);
  EXPECT_EQ(simLog().exitStatus, 0);
}

}  // namespace
