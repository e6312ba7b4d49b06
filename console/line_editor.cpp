// Keyboard line entry: the line editor and the two prompted entries built on
// it. The line is echoed from where the cursor stood, wraps at the right
// edge and scrolls the text area when it reaches the bottom.
#include "console/line_editor.h"

#include <stdint.h>

#include "console/services_internal.h"
#include "console/text_console_internal.h"
#include "machine/machine.h"

namespace consoleInternal {
namespace {

constexpr uint8_t kTabStop = 8;
constexpr uint8_t kQuote = '"';
constexpr uint8_t kComma = ',';

// Characters from here up are typed as they are.
constexpr uint8_t kFirstPrintable = kCharBlank;

// The character code of Ctrl+letter (Ctrl+@ to Ctrl+_): the letter − 40h.
constexpr uint8_t ctrl(char letter) {
  return static_cast<uint8_t>(letter & 0x1F);
}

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
  uint16_t screenRow = static_cast<uint16_t>(linear / kScreenCols);
  column = static_cast<int16_t>(linear % kScreenCols + 1);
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
  return editor.length > editor.shownLength ? editor.length
                                            : editor.shownLength;
}

// Scrolls until every cell the line and its cursor need lies on the screen.
void makeRoom() {
  uint16_t cells = echoedCells();
  if (editor.position + 1 > cells)
    cells = static_cast<uint16_t>(editor.position + 1);
  uint16_t lastRow =
      static_cast<uint16_t>((editor.startColumn - 1 + cells - 1) / kScreenCols);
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

// A key the editor acts on, by its character code (control keys) or its
// scan code (keys without a character), and what it does.
struct KeyAction {
  uint8_t code;
  Action action;
};

// Control characters; those not listed ring the bell.
constexpr KeyAction kControlKeys[] = {
    {kCharCarriageReturn, Action::kEnter},
    {kCharBackspace, Action::kBackspace},
    {kCharEsc, Action::kErase},
    {ctrl('U'), Action::kErase},
    {ctrl('K'), Action::kHome},
    {ctrl('N'), Action::kEnd},
    {ctrl(']'), Action::kLeft},
    {ctrl('\\'), Action::kRight},
    {ctrl('B'), Action::kWordLeft},
    {ctrl('F'), Action::kWordRight},
    {ctrl('E'), Action::kDeleteToEnd},
    {ctrl('R'), Action::kToggleInsert},
    {kCharTab, Action::kTab},
    {charCodeOf(kKeyCtrlJ), Action::kNothingInsertOff},
    // No function-key label line is offered: the program defines no labels.
    {ctrl('T'), Action::kNothing},
    {ctrl('C'), Action::kBreak},
    {ctrl('A'), Action::kType},
    {ctrl('D'), Action::kType},
    {ctrl('O'), Action::kType},
    {ctrl('P'), Action::kType},
    {ctrl('Q'), Action::kType},
    {ctrl('S'), Action::kType},
    {ctrl('V'), Action::kType},
    {ctrl('W'), Action::kType},
    {ctrl('X'), Action::kType},
    {ctrl('Y'), Action::kType},
    {ctrl('Z'), Action::kType},
};

// Keys without a character, by scan code; F1 to F10 do nothing, and the
// keys not listed ring the bell.
constexpr KeyAction kExtendedKeys[] = {
    {scanCodeOf(kKeyCtrlBreak), Action::kBreak},
    {scanCodeOf(kKeyHome), Action::kHome},
    {scanCodeOf(kKeyEnd), Action::kEnd},
    {scanCodeOf(kKeyLeft), Action::kLeft},
    {scanCodeOf(kKeyRight), Action::kRight},
    {scanCodeOf(kKeyDel), Action::kDelete},
    {scanCodeOf(kKeyIns), Action::kToggleInsert},
    {scanCodeOf(kKeyCtrlLeft), Action::kWordLeft},
    {scanCodeOf(kKeyCtrlRight), Action::kWordRight},
    {scanCodeOf(kKeyCtrlEnd), Action::kDeleteToEnd},
    {scanCodeOf(kKeyF11), Action::kNothing},
    {scanCodeOf(kKeyF12), Action::kNothing},
};

template <unsigned N>
Action lookUp(const KeyAction (&table)[N], uint8_t code) {
  for (const KeyAction& entry : table) {
    if (entry.code == code) return entry.action;
  }
  return Action::kBell;
}

Action actionOf(uint16_t key) {
  uint8_t ch = charCodeOf(key);
  uint8_t scan = scanCodeOf(key);
  if (ch >= kFirstPrintable) return Action::kType;
  if (ch != 0) return lookUp(kControlKeys, ch);
  if (scan >= scanCodeOf(kKeyF1) && scan <= scanCodeOf(kKeyF10)) {
    return Action::kNothing;
  }
  return lookUp(kExtendedKeys, scan);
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
  if (column > kScreenCols) {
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
    apply(actionOf(key), charCodeOf(key));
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
