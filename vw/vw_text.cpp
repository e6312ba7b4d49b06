// Window text output: characters, strings and lines into window buffers,
// with the control codes, wrapping and scrolling; clearing, inserting and
// deleting characters and rows; copying a buffer; the cursor, colour, cursor
// size and scrolling flag of a window. Nothing here draws on the screen
// except codes 7 and 11, which belong to the BIOS.

#include <stdint.h>

#include "machine/machine.h"
#include "vw/vw_internal.h"

using namespace vwInternal;

namespace {

constexpr uint8_t kVerticalTab = 11;  // the BIOS writes its glyph on screen
constexpr uint8_t kFormFeed = 12;
constexpr uint8_t kTabStop = 8;

constexpr int16_t kFlagOn = -1;
constexpr int16_t kFlagOff = 0;

uint16_t CellOf(uint8_t ch, uint8_t attr) {
  return static_cast<uint16_t>((MapAttribute(attr) << 8) | ch);
}

uint16_t BlankOf(const WindowRecord& w) { return CellOf(kCharBlank, w.attr); }

// Cell number of (row, col) in w's buffer.
uint32_t CellIndex(const WindowRecord& w, uint8_t row, uint8_t col) {
  return static_cast<uint32_t>(row) * w.cols + col;
}

// Moves `count` cells of w's buffer from cell `from` to cell `to`.
void MoveCells(const WindowRecord& w, uint32_t to, uint32_t from,
               uint32_t count) {
  MoveBlockCells(w.buffer, to, w.buffer, from, count);
}

void BlankRow(WindowRecord& w, uint8_t row) {
  FillBlockCells(w.buffer, CellIndex(w, row, 0), BlankOf(w), w.cols);
}

// The cursor is kept inside the buffer by every operation; a record that
// breaks the rule gets nothing written.
bool CursorInside(const WindowRecord& w) {
  return w.buffer != 0 && w.curRow < w.rows && w.curCol < w.cols;
}

// An ordinary character: stored at the cursor, which moves on or wraps.
void StoreChar(WindowRecord& w, uint8_t ch) {
  if (!CursorInside(w)) return;
  PutBlockCell(w.buffer, CellIndex(w, w.curRow, w.curCol), CellOf(ch, w.attr));
  if (w.curCol + 1 < w.cols) {
    ++w.curCol;
  } else {
    NewLine(w);
  }
}

}  // namespace

namespace vwInternal {

void NewLine(WindowRecord& w) {
  w.curCol = 0;
  if (w.curRow + 1 < w.rows) {
    ++w.curRow;
    return;
  }
  if (w.autoScroll == 0 || w.buffer == 0 || w.rows == 0) return;
  MoveCells(w, 0, w.cols, static_cast<uint32_t>(w.rows - 1) * w.cols);
  BlankRow(w, static_cast<uint8_t>(w.rows - 1));
}

void PutChar(WindowRecord& w, uint8_t ch) {
  switch (ch) {
    case kCharBell:
    case kVerticalTab:
      biosTeletype(ch);
      return;
    case kCharBackspace:
      if (w.curCol > 0) --w.curCol;
      return;
    case kCharTab: {
      if (w.curCol + 1 >= w.cols) {
        NewLine(w);
        return;
      }
      const uint8_t spaces =
          static_cast<uint8_t>(kTabStop - w.curCol % kTabStop);
      for (uint8_t i = 0; i < spaces; ++i) StoreChar(w, kCharBlank);
      return;
    }
    case kCharLineFeed: {
      const uint8_t col = w.curCol;
      NewLine(w);
      w.curCol = col;
      return;
    }
    case kFormFeed:
      ClearBuffer(w);
      return;
    case kCharCarriageReturn:
      w.curCol = 0;
      return;
    default:
      StoreChar(w, ch);
      return;
  }
}

void PutString(WindowRecord& w, Text text) {
  if (text.chars == nullptr) return;
  for (uint16_t i = 0; i < text.length; ++i) PutChar(w, text.chars[i]);
}

}  // namespace vwInternal

void VwPrint(int16_t handle, Text text) {
  WindowRecord* w = ResolveHandle(handle);
  if (w == nullptr) return;
  PutString(*w, text);
}

void VwPrintLine(int16_t handle, Text text) {
  WindowRecord* w = ResolveHandle(handle);
  if (w == nullptr) return;
  PutString(*w, text);
  NewLine(*w);
}

void VwClear(int16_t handle) {
  WindowRecord* w = ResolveHandle(handle);
  if (w == nullptr) return;
  ClearBuffer(*w);
}

void VwColor(int16_t handle, int16_t foreground, int16_t background) {
  WindowRecord* w = ResolveHandle(handle);
  if (w == nullptr) return;
  w->attr = PackColor(foreground, background);
}

void VwGetColor(int16_t handle, int16_t& foreground, int16_t& background) {
  const WindowRecord* w = ResolveHandle(handle);
  if (w == nullptr) return;
  UnpackColor(w->attr, foreground, background);
}

void VwLocate(int16_t handle, int16_t row, int16_t col) {
  WindowRecord* w = ResolveHandle(handle);
  if (w == nullptr) return;
  if (!CheckDimension(row) || row > w->rows) return;
  w->curRow = static_cast<uint8_t>(row - 1);
  // A refused column leaves the new row in place.
  if (!CheckDimension(col) || col > w->cols) return;
  w->curCol = static_cast<uint8_t>(col - 1);
}

void VwGetCursor(int16_t handle, int16_t& row, int16_t& col) {
  const WindowRecord* w = ResolveHandle(handle);
  if (w == nullptr) return;
  row = static_cast<int16_t>(w->curRow + 1);
  col = static_cast<int16_t>(w->curCol + 1);
}

void VwSetCursorSize(int16_t handle, int16_t size) {
  WindowRecord* w = ResolveHandle(handle);
  if (w == nullptr) return;
  const uint8_t lines = static_cast<uint8_t>(size);
  w->cursorSize = lines > vw.scanLines ? vw.scanLines : lines;
}

void VwGetCursorSize(int16_t handle, int16_t& size) {
  const WindowRecord* w = ResolveHandle(handle);
  if (w == nullptr) return;
  size = w->cursorSize;
}

void VwSetScroll(int16_t handle, int16_t flag) {
  WindowRecord* w = ResolveHandle(handle);
  if (w == nullptr) return;
  w->autoScroll = flag != 0 ? 1 : 0;
}

void VwGetScroll(int16_t handle, int16_t& flag) {
  const WindowRecord* w = ResolveHandle(handle);
  if (w == nullptr) return;
  flag = w->autoScroll != 0 ? kFlagOn : kFlagOff;
}

void VwInsertChar(int16_t handle) {
  WindowRecord* w = ResolveHandle(handle);
  if (w == nullptr || !CursorInside(*w)) return;
  const uint32_t at = CellIndex(*w, w->curRow, w->curCol);
  MoveCells(*w, at + 1, at, static_cast<uint32_t>(w->cols - 1 - w->curCol));
  PutBlockCell(w->buffer, at, BlankOf(*w));
}

void VwDeleteChar(int16_t handle) {
  WindowRecord* w = ResolveHandle(handle);
  if (w == nullptr || !CursorInside(*w)) return;
  const uint32_t at = CellIndex(*w, w->curRow, w->curCol);
  const uint32_t tail = static_cast<uint32_t>(w->cols - 1 - w->curCol);
  MoveCells(*w, at, at + 1, tail);
  PutBlockCell(w->buffer, at + tail, BlankOf(*w));
}

void VwInsertLine(int16_t handle) {
  WindowRecord* w = ResolveHandle(handle);
  if (w == nullptr || !CursorInside(*w)) return;
  const uint32_t row = CellIndex(*w, w->curRow, 0);
  MoveCells(*w, row + w->cols, row,
            static_cast<uint32_t>(w->rows - 1 - w->curRow) * w->cols);
  BlankRow(*w, w->curRow);
}

void VwDeleteLine(int16_t handle) {
  WindowRecord* w = ResolveHandle(handle);
  if (w == nullptr || !CursorInside(*w)) return;
  const uint32_t row = CellIndex(*w, w->curRow, 0);
  MoveCells(*w, row, row + w->cols,
            static_cast<uint32_t>(w->rows - 1 - w->curRow) * w->cols);
  BlankRow(*w, static_cast<uint8_t>(w->rows - 1));
}

void VwCopy(int16_t source, int16_t destination) {
  const WindowRecord* from = ResolveHandle(source);
  WindowRecord* to = ResolveHandle(destination);
  if (from == nullptr || to == nullptr) return;
  // Equal cell counts are not enough: the rows would land misaligned.
  if (from->rows != to->rows || from->cols != to->cols) return;
  if (from->buffer == 0 || to->buffer == 0) return;
  MoveBlockCells(to->buffer, 0, from->buffer, 0,
                 static_cast<uint32_t>(from->rows) * from->cols);
}
