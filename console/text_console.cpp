// The text console: cursor, colour, printing with line ends and scrolling,
// clearing, the number of screen rows, the key poll and the small text
// operations. Cells go straight into video page 0; the last screen row is
// kept out of the scrolling text area.
#include "console/text_console.h"

#include <stdint.h>

#include "console/services_internal.h"
#include "console/text_console_internal.h"
#include "machine/machine.h"

namespace consoleInternal {
namespace {

// Colour 7 on 0, the console's colour until setColor.
constexpr uint8_t kDefaultColour = 0x07;
// The rows a text area needs: one that scrolls and the reserved last row.
constexpr uint8_t kMinRows = 2;
// Scan lines of a cell when the BIOS data area has no sane value.
constexpr uint8_t kFallbackCharHeight = 8;
constexpr uint8_t kMaxCharHeight = 32;

struct TextConsole {
  uint8_t rows;          // screen rows; the text area is rows 1..rows − 1
  uint8_t cursorRow;     // 1-based row of the next character
  uint8_t cursorColumn;  // 1..kScreenCols + 1, the last: row just filled
  uint8_t colour;        // attribute of printed characters and cleared cells
  bool cursorVisible;    // the hardware cursor is shown (entry, launch)
  bool egaAdapter;       // an EGA, whose monochrome mode drops backgrounds
  bool modeChanged;      // a mode set here (rows, 80 columns): end puts it back
  bool commandScreen;    // the command left a screen of another mode or size
  uint8_t mode;          // the mode the console works in ...
  uint8_t biosRows;      // ... and its rows as the BIOS counts them
  bool lastLineCursor;  // 8×8 cells: the entry cursor is one line at the bottom
  uint8_t startupMode;        // text mode found at start
  uint8_t startupCharHeight;  // cell height found at start
  uint16_t startupShape;      // cursor shape found at start
  uint8_t startupScanLines;   // a VGA's scan lines at start (kScanLines...)
};

TextConsole console;

// The rows a mode set at the end keeps (see keepRows): as many as a 25-row
// screen holds above its prompt.
constexpr uint8_t kKeptRows = kStandardRows - 1;
uint16_t keptCells[kKeptRows * kScreenCols];

uint8_t clampRows(uint8_t rows) { return rows < kMinRows ? kMinRows : rows; }

uint8_t charHeight() {
  uint16_t height = pcPeekWord(kBiosDataSegment, kBdaCharHeight);
  if (height == 0 || height > kMaxCharHeight) return kFallbackCharHeight;
  return static_cast<uint8_t>(height);
}

// Overwrite mode: the start-up cursor (the user's normal underline) as long
// as it fits the cell, else an underline on the cell's last two lines.
// Insert mode: from the middle of the cell down to the same bottom text.
uint16_t entryShape(bool insertMode) {
  uint8_t height = charHeight();
  uint8_t bottom = static_cast<uint8_t>(height - 1);
  uint8_t start = height >= 2 ? static_cast<uint8_t>(height - 2) : 0;
  uint8_t end = bottom;
  if (console.lastLineCursor) {
    start = bottom;
  } else {
    uint8_t startupStart = static_cast<uint8_t>(console.startupShape >> 8);
    uint8_t startupEnd = static_cast<uint8_t>(console.startupShape & 0x1F);
    if ((startupStart & (kCursorOff >> 8)) == 0 && startupStart <= startupEnd &&
        startupEnd <= bottom) {
      start = startupStart;
      end = startupEnd;
    }
  }
  if (insertMode) {
    uint8_t middle = static_cast<uint8_t>(height / 2);
    start = middle <= end ? middle : 0;
  }
  return cursorShapeOf(start, end);
}

bool isLowerCase(uint8_t ch) { return ch >= 'a' && ch <= 'z'; }

// Reads the adapter once: only an EGA's monochrome mode changes colours. An
// EGA BIOS predates the display combination call altogether.
bool detectEga() {
  uint8_t memory = 0;
  uint8_t mono = 0;
  if (!biosHasEgaBios(memory, mono)) return false;
  uint8_t code = 0;
  if (biosReadDisplayCombination(code) != kDisplayCombinationSupported) {
    return true;
  }
  return code == kCombinationEgaColour || code == kCombinationEgaMono;
}

// A VGA keeps the 43-row mode's 350 scan lines for every later mode set: a
// 25-row mode needs the start-up ones put back first.
void selectStartupScanLines() {
  if (console.startupScanLines != kScanLines350) {
    biosSelectScanLines(console.startupScanLines);
  }
}

uint16_t screenStride() {
  uint16_t stride = biosScreenCols();
  return stride < kScreenCols ? kScreenCols : stride;
}

// The screen's rows from `first`, `count` of them, into keptCells or back
// to the top of the screen.
void keepRows(uint8_t first, uint8_t count) {
  const uint16_t pitch = static_cast<uint16_t>(screenStride() * 2);
  pcReadCellRows(keptCells, biosVideoSegment(),
                 static_cast<uint16_t>((first - 1) * pitch), pitch, kScreenCols,
                 count);
}
void putKeptRows(uint8_t count) {
  pcWriteCellRows(biosVideoSegment(), 0,
                  static_cast<uint16_t>(screenStride() * 2), keptCells,
                  kScreenCols, count);
}

// The start-up text mode with its scan lines and its character set, and so
// its rows: a mode set alone gives a VGA found in 50 rows 25.
void setStartupMode() {
  selectStartupScanLines();
  biosSetVideoMode(console.startupMode);
  if (charHeight() != console.startupCharHeight) {
    biosLoadCharacterSet(console.startupCharHeight);
  }
}

// The screen is not the one the console works in any more: another mode,
// other rows or columns (a command's own).
bool screenChanged() {
  return pcPeekByte(kBiosDataSegment, kBdaVideoMode) != console.mode ||
         biosScreenRows() != console.biosRows ||
         biosScreenCols() != kScreenCols;
}

bool inTextMode() {
  const uint8_t mode = pcPeekByte(kBiosDataSegment, kBdaVideoMode);
  return mode <= kModeColour80 || mode == kModeMono80;
}

}  // namespace

void startText() {
  console = TextConsole{};
  console.rows = clampRows(biosScreenRows());
  console.colour = kDefaultColour;
  console.startupMode = pcPeekByte(kBiosDataSegment, kBdaVideoMode);
  console.startupCharHeight = charHeight();
  // The scan lines a VGA gives its text modes, as its BIOS records them.
  console.startupScanLines =
      scanLinesOfVgaData(pcPeekByte(kBiosDataSegment, kBdaVgaDisplayData));
  console.egaAdapter = detectEga();

  uint8_t row = 0;
  uint8_t col = 0;
  uint16_t shape = 0;
  biosGetCursor(row, col, shape);
  console.startupShape = shape;
  // The screens are made for 80 columns: a 40-column start gets the
  // 80-column mode of its kind, and the end puts the start-up mode back.
  if (console.startupMode == kModeBlackWhite40 ||
      console.startupMode == kModeColour40) {
    biosSetVideoMode(static_cast<uint8_t>(console.startupMode + 2));
    console.modeChanged = true;
    console.rows = clampRows(biosScreenRows());
    row = 0;
    col = 0;
  }
  console.mode = pcPeekByte(kBiosDataSegment, kBdaVideoMode);
  console.biosRows = biosScreenRows();
  uint16_t oneBasedRow = static_cast<uint16_t>(row + 1);
  if (oneBasedRow >= console.rows) oneBasedRow = textBottom();
  console.cursorRow = static_cast<uint8_t>(oneBasedRow);
  console.cursorColumn =
      col < kScreenCols ? static_cast<uint8_t>(col + 1) : kScreenCols;
  // Visible, so that hideCursor really hides it.
  console.cursorVisible = true;
  hideCursor();
}

uint8_t screenRows() { return console.rows; }
uint8_t textBottom() { return static_cast<uint8_t>(console.rows - 1); }

void getCursor(uint8_t& row, uint8_t& column) {
  row = console.cursorRow;
  column = console.cursorColumn;
}

void setCursorRaw(uint8_t row, uint8_t column) {
  console.cursorRow = row;
  console.cursorColumn = column;
}

void nextCursor(uint8_t& row, uint8_t& column) {
  row = console.cursorRow;
  column = console.cursorColumn;
  if (column > kScreenCols) {
    row = row >= textBottom() ? textBottom() : static_cast<uint8_t>(row + 1);
    column = 1;
  }
}

void writeCell(int16_t row, int16_t column, uint8_t ch) {
  if (row < 1 || row > console.rows || column < 1 || column > kScreenCols) {
    return;
  }
  uint16_t index =
      static_cast<uint16_t>((row - 1) * screenStride() + (column - 1));
  pcPokeWord(biosVideoSegment(), static_cast<uint16_t>(index * 2),
             static_cast<uint16_t>((console.colour << 8) | ch));
}

void scrollTextArea() {
  biosScrollUp(1, console.colour, 0, 0, static_cast<uint8_t>(textBottom() - 1),
               kScreenCols - 1);
}

void advanceLine() {
  if (console.cursorRow >= textBottom()) {
    scrollTextArea();
    console.cursorRow = textBottom();
  } else {
    ++console.cursorRow;
  }
  console.cursorColumn = 1;
}

void putText(Text text, bool fitRule) {
  if (fitRule && console.cursorColumn != 1 &&
      console.cursorColumn - 1 + static_cast<int32_t>(text.length) >
          kScreenCols) {
    advanceLine();
  }
  for (uint16_t i = 0; i < text.length; ++i) {
    if (console.cursorColumn > kScreenCols) advanceLine();
    writeCell(console.cursorRow, console.cursorColumn, text.chars[i]);
    ++console.cursorColumn;
  }
}

void hideCursor() {
  if (!console.cursorVisible) return;
  biosSetCursorShape(kCursorOff);
  console.cursorVisible = false;
}

void showCursor(uint8_t row, uint8_t column, bool insertMode) {
  biosSetCursorPosition(static_cast<uint8_t>(row - 1),
                        static_cast<uint8_t>(column - 1));
  biosSetCursorShape(entryShape(insertMode));
  console.cursorVisible = true;
}

void cursorFromScreen() {
  uint8_t row = 0;
  uint8_t col = 0;
  uint16_t shape = 0;
  biosGetCursor(row, col, shape);
  console.cursorRow =
      row < console.rows ? static_cast<uint8_t>(row + 1) : console.rows;
  console.cursorColumn =
      col < kScreenCols ? static_cast<uint8_t>(col + 1) : kScreenCols;
  // A command that set a screen of its own keeps it, its cursor too:
  // nothing is drawn on it any more.
  if (screenChanged()) {
    console.commandScreen = true;
    return;
  }
  // Whatever the command did to it, the cursor goes out of sight again.
  console.cursorVisible = true;
  hideCursor();
  if (console.cursorRow == console.rows) advanceLine();
}

void restoreStartupScreen() {
  // Without a mode of the console's own to undo, the command's screen stays
  // as the command left it.
  if (console.commandScreen && !console.modeChanged) return;
  if (console.modeChanged) {
    // The mode set clears the screen; the rows up to the cursor's (the
    // message that tells why the program ends, if there is one) come back
    // at the top of the new screen, as many as fit above its last row.
    const bool rowStarted = console.cursorColumn > 1;
    const uint8_t last = rowStarted
                             ? console.cursorRow
                             : static_cast<uint8_t>(console.cursorRow - 1);
    uint8_t count = last < kKeptRows ? last : kKeptRows;
    // A graphics mode has no rows of text to keep.
    if (!inTextMode()) count = 0;
    if (count > 0) keepRows(static_cast<uint8_t>(last - count + 1), count);
    setStartupMode();
    console.rows = clampRows(biosScreenRows());
    // A 40-column mode has no room for them.
    if (biosScreenCols() < kScreenCols) count = 0;
    putKeptRows(count);
    if (count == 0) {
      console.cursorRow = 1;
      console.cursorColumn = 1;
    } else {
      console.cursorRow = rowStarted ? count : static_cast<uint8_t>(count + 1);
    }
  }
  biosSetCursorShape(console.startupShape);
  console.cursorVisible = true;
  uint8_t row = 0;
  uint8_t column = 0;
  nextCursor(row, column);
  biosSetCursorPosition(static_cast<uint8_t>(row - 1),
                        static_cast<uint8_t>(column - 1));
}

}  // namespace consoleInternal

using namespace consoleInternal;

void setCursor(int16_t row, int16_t column) {
  stepBoundary();
  if (row < 1 || row > console.rows || column < 1 || column > kScreenCols) {
    fatalError(kIllegalFunctionCall, "setCursor");
  }
  setCursorRaw(static_cast<uint8_t>(row), static_cast<uint8_t>(column));
}

void setColor(int16_t foreground, int16_t background) {
  stepBoundary();
  if (foreground < 0 || foreground > 31 || background < 0 || background > 15) {
    fatalError(kIllegalFunctionCall, "setColor");
  }
  uint8_t fore = static_cast<uint8_t>(foreground & 15);
  uint8_t back = static_cast<uint8_t>(background & 7);
  bool monoMode = pcPeekByte(kBiosDataSegment, kBdaVideoMode) == kModeMono80;
  // The EGA's monochrome attributes have no backgrounds, only reverse video.
  if (console.egaAdapter && monoMode && !((fore & 7) == 0 && back == 7))
    back = 0;
  uint8_t attr = static_cast<uint8_t>(back * 16 + fore);
  if (foreground >= 16) attr = static_cast<uint8_t>(attr | 0x80);
  console.colour = attr;
}

void printText(Text text) {
  stepBoundary();
  putText(text, true);
}

void endLine() {
  stepBoundary();
  advanceLine();
}

void clearText() {
  stepBoundary();
  biosScrollUp(0, console.colour, 0, 0, static_cast<uint8_t>(textBottom() - 1),
               kScreenCols - 1);
  setCursorRaw(1, 1);
}

void setScreenRows(int16_t rows) {
  stepBoundary();
  if (rows == console.rows) return;
  if (rows == kEgaRows) {
    if (!biosSetEga43Rows()) fatalError(kIllegalFunctionCall, "setScreenRows");
    console.lastLineCursor = true;
  } else if (rows == kStandardRows) {
    selectStartupScanLines();
    biosSetVideoMode(pcPeekByte(kBiosDataSegment, kBdaVideoMode));
    console.lastLineCursor = false;
  } else {
    fatalError(kIllegalFunctionCall, "setScreenRows");
  }
  console.rows = static_cast<uint8_t>(rows);
  console.mode = pcPeekByte(kBiosDataSegment, kBdaVideoMode);
  console.biosRows = biosScreenRows();
  console.modeChanged = true;
  setCursorRaw(1, 1);
  // A mode set brings the cursor back.
  console.cursorVisible = true;
  hideCursor();
}

String255 readKey() {
  stepBoundary();
  String255 result{};
  uint16_t key = 0;
  if (!biosTestKey(key)) return result;
  key = biosReadKey();
  uint8_t ch = static_cast<uint8_t>(key & 0xFF);
  if (ch != 0) {
    result.chars[0] = ch;
    result.length = 1;
  } else {
    result.chars[0] = 0;
    result.chars[1] = static_cast<uint8_t>(key >> 8);
    result.length = 2;
  }
  return result;
}

int16_t cursorRow() {
  stepBoundary();
  uint8_t row = 0;
  uint8_t column = 0;
  nextCursor(row, column);
  return row;
}

int16_t cursorColumn() {
  stepBoundary();
  uint8_t row = 0;
  uint8_t column = 0;
  nextCursor(row, column);
  return column;
}

int16_t compareText(Text a, Text b) {
  stepBoundary();
  uint16_t common = a.length < b.length ? a.length : b.length;
  for (uint16_t i = 0; i < common; ++i) {
    if (a.chars[i] != b.chars[i]) return a.chars[i] < b.chars[i] ? -1 : 1;
  }
  if (a.length == b.length) return 0;
  return a.length < b.length ? -1 : 1;
}

String255 upperText(Text text) {
  stepBoundary();
  String255 result{};
  result.length = text.length < kMaxText ? text.length : kMaxText;
  for (uint16_t i = 0; i < result.length; ++i) {
    uint8_t ch = text.chars[i];
    result.chars[i] = isLowerCase(ch) ? static_cast<uint8_t>(ch - 32) : ch;
  }
  return result;
}

int16_t findText(Text text, Text wanted) {
  stepBoundary();
  if (text.length == 0 || wanted.length > text.length) return 0;
  // Positions past 32767 cannot be reported in the result.
  uint16_t last = static_cast<uint16_t>(text.length - wanted.length);
  if (last > 32766) last = 32766;
  for (uint16_t start = 0; start <= last; ++start) {
    uint16_t matched = 0;
    while (matched < wanted.length &&
           text.chars[start + matched] == wanted.chars[matched]) {
      ++matched;
    }
    if (matched == wanted.length) return static_cast<int16_t>(start + 1);
  }
  return 0;
}
