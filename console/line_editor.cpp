// Keyboard line entry: the line editor and the two prompted entries built on
// it. The line is echoed from where the cursor stood, wraps at the right
// edge and scrolls the text area when it reaches the bottom.
#include <stdint.h>

#include "console/line_editor.h"
#include "console/services_internal.h"
#include "console/text_console_internal.h"
#include "machine/machine.h"

namespace consoleInternal {
namespace {

constexpr uint8_t kTabStop = 8;
constexpr uint8_t kQuote = '"';
constexpr uint8_t kComma = ',';

// Character codes of keys the editor acts on (Ctrl+letter is letter − 40h).
constexpr uint8_t kCtrlA = 0x01;
constexpr uint8_t kCtrlB = 0x02;
constexpr uint8_t kCtrlC = 0x03;
constexpr uint8_t kCtrlD = 0x04;
constexpr uint8_t kCtrlE = 0x05;
constexpr uint8_t kCtrlF = 0x06;
constexpr uint8_t kCtrlG = 0x07;
constexpr uint8_t kCtrlJ = 0x0A;
constexpr uint8_t kCtrlK = 0x0B;
constexpr uint8_t kCtrlL = 0x0C;
constexpr uint8_t kCtrlN = 0x0E;
constexpr uint8_t kCtrlO = 0x0F;
constexpr uint8_t kCtrlP = 0x10;
constexpr uint8_t kCtrlQ = 0x11;
constexpr uint8_t kCtrlR = 0x12;
constexpr uint8_t kCtrlS = 0x13;
constexpr uint8_t kCtrlT = 0x14;
constexpr uint8_t kCtrlU = 0x15;
constexpr uint8_t kCtrlV = 0x16;
constexpr uint8_t kCtrlZ = 0x1A;
constexpr uint8_t kCtrlBackslash = 0x1C;
constexpr uint8_t kCtrlRightBracket = 0x1D;
constexpr uint8_t kCtrlCaret = 0x1E;
constexpr uint8_t kCtrlUnderscore = 0x1F;
constexpr uint8_t kFirstPrintable = 0x20;

// Scan codes of keys without a character code.
constexpr uint8_t kScanCtrlBreak = 0x00;
constexpr uint8_t kScanF1 = 0x3B;
constexpr uint8_t kScanF10 = 0x44;
constexpr uint8_t kScanHome = 0x47;
constexpr uint8_t kScanLeft = 0x4B;
constexpr uint8_t kScanRight = 0x4D;
constexpr uint8_t kScanEnd = 0x4F;
constexpr uint8_t kScanIns = 0x52;
constexpr uint8_t kScanDel = 0x53;
constexpr uint8_t kScanCtrlLeft = 0x73;
constexpr uint8_t kScanCtrlRight = 0x74;
constexpr uint8_t kScanCtrlEnd = 0x75;
constexpr uint8_t kScanF11 = 0x85;
constexpr uint8_t kScanF12 = 0x86;

struct LineEditor {
  uint8_t chars[kMaxText];  // the line typed so far
  uint16_t length;          // characters in it
  uint16_t position;        // edit position, 0..length
  bool insertMode;          // typed characters are inserted, not overwritten
  uint16_t shownLength;     // characters echoed, blanked when the line shrinks
  uint8_t startColumn;      // screen column of the first character
  int16_t firstRow;         // screen row of the line's first screen row
  int16_t restRow;          // screen row of its second screen row; the rows
                            // move up together as the text area scrolls
  bool ended;               // Enter was pressed
};

LineEditor editor;

bool isWordChar(uint8_t ch) {
  return (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') ||
         (ch >= 'a' && ch <= 'z');
}

void bell() { dosWriteChar(kCharBell); }

// Screen place of character `index` of the line (index may be length).
void placeOf(uint16_t index, int16_t& row, int16_t& column) {
  uint16_t linear = static_cast<uint16_t>(editor.startColumn - 1 + index);
  uint16_t screenRow = static_cast<uint16_t>(linear / kWidth);
  column = static_cast<int16_t>(linear % kWidth + 1);
  row = screenRow == 0 ? editor.firstRow
                       : static_cast<int16_t>(editor.restRow + screenRow - 1);
}

// Screen place of the edit position, kept on the screen's first row at
// least.
void positionCell(uint8_t& row, uint8_t& column) {
  int16_t r = 0;
  int16_t c = 0;
  placeOf(editor.position, r, c);
  if (r < 1) r = 1;
  row = static_cast<uint8_t>(r);
  column = static_cast<uint8_t>(c);
}

// Cells the line covers now or covered when last echoed.
uint16_t echoedCells() {
  return editor.length > editor.shownLength ? editor.length : editor.shownLength;
}

// Scrolls until every cell the line and its cursor need lies on the screen.
void makeRoom() {
  uint16_t cells = echoedCells();
  if (editor.position + 1 > cells)
    cells = static_cast<uint16_t>(editor.position + 1);
  uint16_t lastRow =
      static_cast<uint16_t>((editor.startColumn - 1 + cells - 1) / kWidth);
  if (lastRow == 0) return;
  while (editor.restRow + static_cast<int16_t>(lastRow) - 1 > textBottom()) {
    scrollTextArea();
    // A line begun on the reserved last row keeps its first part there.
    if (editor.firstRow <= textBottom()) --editor.firstRow;
    --editor.restRow;
  }
}

void redraw() {
  makeRoom();
  uint16_t end = echoedCells();
  for (uint16_t i = 0; i < end; ++i) {
    int16_t row = 0;
    int16_t column = 0;
    placeOf(i, row, column);
    writeCell(row, column, i < editor.length ? editor.chars[i] : kCharBlank);
  }
  editor.shownLength = editor.length;
  uint8_t row = 0;
  uint8_t column = 0;
  positionCell(row, column);
  showCursor(row, column, editor.insertMode);
}

// Puts the console cursor where the edit position is.
void cursorToPosition() {
  uint8_t row = 0;
  uint8_t column = 0;
  positionCell(row, column);
  setCursorRaw(row, column);
}

void typeChar(uint8_t ch) {
  if (!editor.insertMode && editor.position < editor.length) {
    editor.chars[editor.position++] = ch;
    return;
  }
  if (editor.length >= kMaxText) {
    bell();
    return;
  }
  for (uint16_t i = editor.length; i > editor.position; --i) {
    editor.chars[i] = editor.chars[i - 1];
  }
  editor.chars[editor.position++] = ch;
  ++editor.length;
}

// Blanks up to the next tab stop, all or none.
void typeTab() {
  uint16_t count = static_cast<uint16_t>(kTabStop - editor.position % kTabStop);
  uint16_t after = editor.insertMode
                       ? static_cast<uint16_t>(editor.length + count)
                       : static_cast<uint16_t>(editor.position + count);
  if (after < editor.length) after = editor.length;
  if (after > kMaxText) {
    bell();
    return;
  }
  for (uint16_t i = 0; i < count; ++i) typeChar(kCharBlank);
}

void deleteAt(uint16_t index) {
  for (uint16_t i = index; i + 1 < editor.length; ++i) {
    editor.chars[i] = editor.chars[i + 1];
  }
  --editor.length;
}

void wordLeft() {
  while (editor.position > 0 &&
         !isWordChar(editor.chars[editor.position - 1])) {
    --editor.position;
  }
  while (editor.position > 0 && isWordChar(editor.chars[editor.position - 1])) {
    --editor.position;
  }
}

void wordRight() {
  while (editor.position < editor.length &&
         isWordChar(editor.chars[editor.position])) {
    ++editor.position;
  }
  while (editor.position < editor.length &&
         !isWordChar(editor.chars[editor.position])) {
    ++editor.position;
  }
}

void moveRight() {
  if (editor.position < editor.length) {
    ++editor.position;
  } else if (editor.length < kMaxText) {
    editor.chars[editor.length++] = kCharBlank;
    ++editor.position;
  } else {
    bell();
  }
}

// The editing actions, named once so that a control key and its cursor-key
// twin are the same thing.
enum class Action : uint8_t {
  kType,
  kEnter,
  kBackspace,
  kDelete,
  kErase,
  kHome,
  kEnd,
  kLeft,
  kRight,
  kWordLeft,
  kWordRight,
  kDeleteToEnd,
  kToggleInsert,
  kTab,
  kNothing,
  kNothingInsertOff,
  kBreak,
  kBell
};

Action actionOf(uint16_t key) {
  uint8_t ch = static_cast<uint8_t>(key & 0xFF);
  uint8_t scan = static_cast<uint8_t>(key >> 8);
  if (ch >= kFirstPrintable) return Action::kType;
  if (ch != 0) {
    switch (ch) {
      case kCharCarriageReturn:
        return Action::kEnter;
      case kCharBackspace:
        return Action::kBackspace;
      case kCharEsc:
      case kCtrlU:
        return Action::kErase;
      case kCtrlK:
        return Action::kHome;
      case kCtrlN:
        return Action::kEnd;
      case kCtrlRightBracket:
        return Action::kLeft;
      case kCtrlBackslash:
        return Action::kRight;
      case kCtrlB:
        return Action::kWordLeft;
      case kCtrlF:
        return Action::kWordRight;
      case kCtrlE:
        return Action::kDeleteToEnd;
      case kCtrlR:
        return Action::kToggleInsert;
      case kCharTab:
        return Action::kTab;
      case kCtrlJ:
        return Action::kNothingInsertOff;
      // No function-key label line is offered: the program defines no labels.
      case kCtrlT:
        return Action::kNothing;
      case kCtrlC:
        return Action::kBreak;
      case kCtrlA:
      case kCtrlD:
      case kCtrlO:
      case kCtrlP:
      case kCtrlQ:
      case kCtrlS:
        return Action::kType;
      case kCtrlG:
      case kCtrlL:
      case kCtrlCaret:
      case kCtrlUnderscore:
        return Action::kBell;
      default:
        if (ch >= kCtrlV && ch <= kCtrlZ) return Action::kType;
        return Action::kBell;
    }
  }
  switch (scan) {
    case kScanCtrlBreak:
      return Action::kBreak;
    case kScanHome:
      return Action::kHome;
    case kScanEnd:
      return Action::kEnd;
    case kScanLeft:
      return Action::kLeft;
    case kScanRight:
      return Action::kRight;
    case kScanDel:
      return Action::kDelete;
    case kScanIns:
      return Action::kToggleInsert;
    case kScanCtrlLeft:
      return Action::kWordLeft;
    case kScanCtrlRight:
      return Action::kWordRight;
    case kScanCtrlEnd:
      return Action::kDeleteToEnd;
    case kScanF11:
    case kScanF12:
      return Action::kNothing;
    default:
      if (scan >= kScanF1 && scan <= kScanF10) return Action::kNothing;
      return Action::kBell;
  }
}

// Actions that end insert mode along with what they do.
bool endsInsertMode(Action action) {
  switch (action) {
    case Action::kEnter:
    case Action::kErase:
    case Action::kHome:
    case Action::kEnd:
    case Action::kLeft:
    case Action::kRight:
    case Action::kWordLeft:
    case Action::kWordRight:
    case Action::kDeleteToEnd:
    case Action::kNothingInsertOff:
      return true;
    default:
      return false;
  }
}

void apply(Action action, uint8_t ch) {
  switch (action) {
    case Action::kType:
      typeChar(ch);
      break;
    case Action::kEnter:
      editor.ended = true;
      break;
    case Action::kBackspace:
      if (editor.position > 0) {
        --editor.position;
        deleteAt(editor.position);
      }
      break;
    case Action::kDelete:
      if (editor.position < editor.length) deleteAt(editor.position);
      break;
    case Action::kErase:
      editor.length = 0;
      editor.position = 0;
      break;
    case Action::kHome:
      editor.position = 0;
      break;
    case Action::kEnd:
      editor.position = editor.length;
      break;
    case Action::kLeft:
      if (editor.position > 0) --editor.position;
      break;
    case Action::kRight:
      moveRight();
      break;
    case Action::kWordLeft:
      wordLeft();
      break;
    case Action::kWordRight:
      wordRight();
      break;
    case Action::kDeleteToEnd:
      editor.length = editor.position;
      break;
    case Action::kToggleInsert:
      editor.insertMode = !editor.insertMode;
      break;
    case Action::kTab:
      typeTab();
      break;
    case Action::kNothing:
    case Action::kNothingInsertOff:
      break;
    case Action::kBreak:
      cursorToPosition();
      breakProgram();
    case Action::kBell:
      bell();
      break;
  }
  if (endsInsertMode(action)) editor.insertMode = false;
}

// Runs the editor from the console cursor until Enter; the console cursor
// is then where the edit position was.
String255 editLine() {
  uint8_t row = 0;
  uint8_t column = 0;
  getCursor(row, column);
  if (column > kWidth) {
    advanceLine();
    getCursor(row, column);
  }
  editor = LineEditor{};
  editor.startColumn = column;
  editor.firstRow = row;
  editor.restRow =
      static_cast<int16_t>(row >= screenRows() ? textBottom() + 1 : row + 1);
  redraw();
  while (!editor.ended) {
    uint16_t key = biosReadKey();
    apply(actionOf(key), static_cast<uint8_t>(key & 0xFF));
    redraw();
  }
  cursorToPosition();
  hideCursor();
  String255 line{};
  line.length = editor.length;
  for (uint16_t i = 0; i < editor.length; ++i) line.chars[i] = editor.chars[i];
  return line;
}

bool isSeparator(uint8_t ch) {
  return ch == kCharBlank || ch == kCharTab || ch == kCharLineFeed;
}

// One item of an entered line: a quoted text, or everything up to a comma
// without trailing blanks. False when something follows the item.
bool parseItem(const String255& line, String255& item) {
  uint16_t at = 0;
  while (at < line.length && isSeparator(line.chars[at])) ++at;
  uint16_t first = at;
  uint16_t last = at;  // one past the item's last character
  if (at < line.length && line.chars[at] == kQuote) {
    first = ++at;
    while (at < line.length && line.chars[at] != kQuote) ++at;
    last = at;
    if (at < line.length) ++at;  // the closing quote
  } else {
    while (at < line.length && line.chars[at] != kComma) ++at;
    last = at;
    while (last > first && line.chars[last - 1] == kCharBlank) --last;
  }
  while (at < line.length && isSeparator(line.chars[at])) ++at;
  item = String255{};
  item.length = static_cast<uint16_t>(last - first);
  for (uint16_t i = 0; i < item.length; ++i)
    item.chars[i] = line.chars[first + i];
  return at == line.length;
}

}  // namespace
}  // namespace consoleInternal

using namespace consoleInternal;

String255 inputItem(Text prompt) {
  stepBoundary();
  for (;;) {
    putText(prompt, false);
    String255 line = editLine();
    advanceLine();
    String255 item{};
    if (parseItem(line, item)) return item;
    advanceLine();
    putText(textOf("Redo from start"), true);
    advanceLine();
  }
}

String255 inputLine(Text prompt) {
  stepBoundary();
  putText(prompt, false);
  String255 line = editLine();
  advanceLine();
  return line;
}
