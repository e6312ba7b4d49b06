// Window placement and decoration: which part of a buffer a window shows,
// where on the screen, and its frame, title, shadow and hidden flag. These
// only change records and the frame table; VwRefresh draws them.

#include <string.h>

#include "vw/vw_internal.h"

using namespace vwInternal;

namespace {

// The setters that refuse the screen window: its view must always stay the
// whole screen, and it carries no decoration.
WindowRecord* ResolveWindow(int16_t handle) {
  if (handle == 0) return nullptr;
  return ResolveHandle(handle);
}

// Frame-table row of a user style, or null for anything but 5–9.
uint8_t* UserStyle(int16_t style) {
  const uint16_t number = static_cast<uint16_t>(style);
  if (number < kFirstUserStyle || number > kFrameStyles) return nullptr;
  return vw.frameTable[number - 1];
}

}  // namespace

void VwMove(int16_t handle, int16_t row, int16_t col) {
  WindowRecord* w = ResolveWindow(handle);
  if (w == nullptr) return;
  if (!CheckDimension(row) || !CheckDimension(col)) return;
  // Room is kept below and to the right for the frame's bottom and right
  // lines, so the view ends at the screen's next-to-last row and column.
  const WindowRecord& screen = vw.windows[0];
  if (col > screen.cols - w->viewCols) return;
  if (row > screen.rows - w->viewRows) return;
  w->screenRow = static_cast<uint8_t>(row - 1);
  w->screenCol = static_cast<uint8_t>(col - 1);
}

void VwSetView(int16_t handle, int16_t rows, int16_t cols) {
  WindowRecord* w = ResolveWindow(handle);
  if (w == nullptr) return;
  if (!CheckDimension(rows) || !CheckDimension(cols)) return;
  if (cols > w->cols || rows > w->rows) return;
  w->viewRows = static_cast<uint8_t>(rows);
  w->viewCols = static_cast<uint8_t>(cols);
}

void VwSetViewOrigin(int16_t handle, int16_t row, int16_t col) {
  WindowRecord* w = ResolveHandle(handle);
  if (w == nullptr) return;
  if (!CheckDimension(row) || !CheckDimension(col)) return;
  // The row is kept even when the column is then refused.
  if (row - 1 + w->viewRows > w->rows) return;
  w->viewTop = static_cast<uint8_t>(row - 1);
  if (col - 1 + w->viewCols > w->cols) return;
  w->viewLeft = static_cast<uint8_t>(col - 1);
}

void VwBorder(int16_t handle, int16_t frameType, int16_t foreground,
              int16_t background) {
  WindowRecord* w = ResolveWindow(handle);
  if (w == nullptr) return;
  // Taken unsigned, so every negative style is refused with the large ones.
  const uint16_t style = static_cast<uint16_t>(frameType);
  if (style > kFrameStyles) return;
  w->frameType = static_cast<uint8_t>(style);
  w->frameAttr = PackColor(foreground, background);
}

void VwTitle(int16_t handle, Text text, int16_t foreground,
             int16_t background) {
  WindowRecord* w = ResolveWindow(handle);
  if (w == nullptr) return;
  const uint16_t n = text.length < kTitleMax ? text.length : kTitleMax;
  if (n > 0) memcpy(w->title, text.chars, n);
  if (n < kTitleMax) w->title[n] = 0;
  w->titleLen = static_cast<uint8_t>(n);
  w->titleAttr = PackColor(foreground, background);
}

void VwShadow(int16_t handle, Text shadow, int16_t foreground,
              int16_t background) {
  WindowRecord* w = ResolveWindow(handle);
  if (w == nullptr) return;
  w->shadowChar = shadow.length > 0 ? shadow.chars[0] : 0;
  w->shadowAttr = PackColor(foreground, background);
}

void VwSetHidden(int16_t handle, int16_t flag) {
  WindowRecord* w = ResolveHandle(handle);
  if (w == nullptr) return;
  w->hidden = flag != 0 ? kHiddenFlag : 0;
}

void VwSetFrame(int16_t style, Text chars) {
  uint8_t* entry = UserStyle(style);
  if (entry == nullptr || chars.length != kFrameChars) return;
  memcpy(entry, chars.chars, kFrameChars);
}

void VwGetPosition(int16_t handle, int16_t& row, int16_t& col) {
  const WindowRecord* w = ResolveHandle(handle);
  if (w == nullptr) return;
  row = static_cast<int16_t>(w->screenRow + 1);
  col = static_cast<int16_t>(w->screenCol + 1);
}

void VwGetView(int16_t handle, int16_t& rows, int16_t& cols) {
  const WindowRecord* w = ResolveHandle(handle);
  if (w == nullptr) return;
  rows = w->viewRows;
  cols = w->viewCols;
}

void VwGetViewOrigin(int16_t handle, int16_t& row, int16_t& col) {
  const WindowRecord* w = ResolveHandle(handle);
  if (w == nullptr) return;
  row = static_cast<int16_t>(w->viewTop + 1);
  col = static_cast<int16_t>(w->viewLeft + 1);
}

void VwGetSize(int16_t handle, int16_t& rows, int16_t& cols) {
  const WindowRecord* w = ResolveHandle(handle);
  if (w == nullptr) return;
  rows = w->rows;
  cols = w->cols;
}

void VwGetBorder(int16_t handle, int16_t& frameType, int16_t& foreground,
                 int16_t& background) {
  const WindowRecord* w = ResolveHandle(handle);
  if (w == nullptr) return;
  frameType = w->frameType;
  UnpackColor(w->frameAttr, foreground, background);
}

void VwGetTitle(int16_t handle, TextField text, int16_t& length,
                int16_t& foreground, int16_t& background) {
  const WindowRecord* w = ResolveHandle(handle);
  if (w == nullptr) return;
  length = w->titleLen;
  // Only as many characters as the caller's text holds; its length stays.
  const uint16_t n = text.length < w->titleLen ? text.length : w->titleLen;
  if (n > 0) memcpy(text.chars, w->title, n);
  UnpackColor(w->titleAttr, foreground, background);
}

void VwGetShadow(int16_t handle, TextField shadow, int16_t& foreground,
                 int16_t& background) {
  const WindowRecord* w = ResolveHandle(handle);
  if (w == nullptr) return;
  if (shadow.length > 0) shadow.chars[0] = w->shadowChar;
  UnpackColor(w->shadowAttr, foreground, background);
}

void VwGetHidden(int16_t handle, int16_t& flag) {
  const WindowRecord* w = ResolveHandle(handle);
  if (w == nullptr) return;
  flag = w->hidden == kHiddenFlag ? -1 : 0;
}

void VwGetFrame(int16_t style, TextField chars) {
  const uint8_t* entry = UserStyle(style);
  if (entry == nullptr || chars.length != kFrameChars) return;
  memcpy(chars.chars, entry, kFrameChars);
}
