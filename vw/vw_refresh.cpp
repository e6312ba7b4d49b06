// Screen composition: every visible window, bottom to top, into the
// composite buffer, then one copy of the whole composite to video memory
// and the hardware cursor for the topmost visible window.

#include "machine/machine.h"
#include "vw/vw_internal.h"

namespace {

// A dead status port (one that reads FFh or 00h forever) must not hang the
// copy. A real adapter retraces every 64 microseconds; this many reads is
// far longer than any display takes to get there.
constexpr uint16_t kRetraceWaitLimit = 0xFFFF;

// The composite buffer (a DOS block, reached through the machine), with
// the screen size that bounds every write into it.
struct Canvas {
  uint16_t block;
  int rows;
  int cols;
};

uint32_t IndexOf(const Canvas& canvas, int row, int col) {
  return static_cast<uint32_t>(row * canvas.cols + col);
}

// Clipping: every write below lands only where the cell lies inside the
// screen-sized composite buffer; anything outside is skipped silently.
bool Inside(const Canvas& canvas, int row, int col) {
  return row >= 0 && row < canvas.rows && col >= 0 && col < canvas.cols;
}

void PutCell(const Canvas& canvas, int row, int col, uint16_t cell) {
  if (!Inside(canvas, row, col)) return;
  PutBlockCell(canvas.block, IndexOf(canvas, row, col), cell);
}

// Recolours one composite cell and keeps its character.
void PutAttr(const Canvas& canvas, int row, int col, uint8_t attr) {
  if (!Inside(canvas, row, col)) return;
  PutBlockAttr(canvas.block, IndexOf(canvas, row, col), attr);
}

// Fills `count` cells of one screen row from `col`, clipped to the screen.
void FillRow(const Canvas& canvas, int row, int col, int count, uint16_t cell) {
  if (row < 0 || row >= canvas.rows) return;
  int first = col < 0 ? 0 : col;
  int end = col + count;
  if (end > canvas.cols) end = canvas.cols;
  if (first >= end) return;
  FillBlockCells(canvas.block, IndexOf(canvas, row, first), cell,
                 static_cast<uint32_t>(end - first));
}

// Fills `count` cells of one screen column from `row`, clipped.
void FillColumn(const Canvas& canvas, int row, int col, int count,
                uint16_t cell) {
  if (col < 0 || col >= canvas.cols) return;
  int first = row < 0 ? 0 : row;
  int end = row + count;
  if (end > canvas.rows) end = canvas.rows;
  for (int i = first; i < end; ++i) {
    PutBlockCell(canvas.block, IndexOf(canvas, i, col), cell);
  }
}

uint16_t MakeCell(uint8_t ch, uint8_t attr) {
  return static_cast<uint16_t>(ch | (attr << 8));
}

void DrawView(const Canvas& canvas, const WindowRecord& w) {
  const int r = w.screenRow;
  const int c = w.screenCol;
  // Clipping: the view reads only buffer cells that exist and writes only
  // screen cells that exist; the rest of the view is skipped.
  int count = w.viewCols;
  if (w.viewLeft + count > w.cols) count = w.cols - w.viewLeft;
  if (c + count > canvas.cols) count = canvas.cols - c;
  int height = w.viewRows;
  if (w.viewTop + height > w.rows) height = w.rows - w.viewTop;
  if (r + height > canvas.rows) height = canvas.rows - r;
  if (count <= 0 || height <= 0) return;

  uint32_t source = static_cast<uint32_t>(w.viewTop) * w.cols + w.viewLeft;
  uint32_t target = IndexOf(canvas, r, c);
  if (count == w.cols && count == canvas.cols) {
    // Buffer and screen rows have the same stride (the screen window): one
    // block move for the whole view.
    MoveBlockCells(canvas.block, target, w.buffer, source,
                   static_cast<uint32_t>(count) * static_cast<uint32_t>(height));
    return;
  }
  for (int i = 0; i < height; ++i) {
    MoveBlockCells(canvas.block, target, w.buffer, source,
                   static_cast<uint32_t>(count));
    source += w.cols;
    target += static_cast<uint32_t>(canvas.cols);
  }
}

// Draws the frame and reports whether it did, since the shadow depends on it.
bool DrawFrame(const Canvas& canvas, const WindowRecord& w) {
  const int r = w.screenRow;
  const int c = w.screenCol;
  const int h = w.viewRows;
  const int width = w.viewCols;
  if (w.frameType == 0 || w.frameType > kFrameStyles) return false;
  if (canvas.cols - width < 2 || c == 0) return false;
  if (canvas.rows - h < 2 || r == 0) return false;

  const uint8_t* chars = vw.frameTable[w.frameType - 1];
  const uint8_t attr = MapAttribute(w.frameAttr);
  PutCell(canvas, r - 1, c - 1, MakeCell(chars[kTopLeft], attr));
  FillRow(canvas, r - 1, c, width, MakeCell(chars[kTop], attr));
  PutCell(canvas, r - 1, c + width, MakeCell(chars[kTopRight], attr));
  FillColumn(canvas, r, c - 1, h, MakeCell(chars[kLeft], attr));
  FillColumn(canvas, r, c + width, h, MakeCell(chars[kRight], attr));
  PutCell(canvas, r + h, c - 1, MakeCell(chars[kBottomLeft], attr));
  FillRow(canvas, r + h, c, width, MakeCell(chars[kBottom], attr));
  PutCell(canvas, r + h, c + width, MakeCell(chars[kBottomRight], attr));
  return true;
}

// The frame's outline moved one row down and one column right: the right
// strip and the bottom strip, which shares the corner.
void DrawShadow(const Canvas& canvas, const WindowRecord& w) {
  const int r = w.screenRow;
  const int c = w.screenCol;
  const int h = w.viewRows;
  const int width = w.viewCols;
  if (w.shadowChar == 0) return;
  if (canvas.cols - width < 3 || canvas.rows - h < 3) return;

  const uint8_t attr = MapAttribute(w.shadowAttr);
  const int right = c + width + 1;
  const int bottom = r + h + 1;
  if (w.shadowChar == kShadowRecolour) {
    for (int i = 0; i <= h; ++i) PutAttr(canvas, r + i, right, attr);
    for (int j = 0; j < width + 2; ++j) PutAttr(canvas, bottom, c + j, attr);
    return;
  }
  const uint16_t cell = MakeCell(w.shadowChar, attr);
  FillColumn(canvas, r, right, h + 1, cell);
  FillRow(canvas, bottom, c, width + 2, cell);
}

// On the row above the view, one column in, leaving an edge character on
// each side; it shows on the frame's top line or on whatever lies there.
void DrawTitle(const Canvas& canvas, const WindowRecord& w) {
  const int r = w.screenRow;
  const int c = w.screenCol;
  const int width = w.viewCols;
  if (w.titleLen == 0 || r == 0 || width < 3) return;

  int n = width - 2;
  if (w.titleLen < n) n = w.titleLen;
  if (n > kTitleMax) n = kTitleMax;
  const int first = c + 1;
  if (r - 1 >= canvas.rows || first >= canvas.cols) return;
  if (first + n > canvas.cols) n = canvas.cols - first;
  const uint16_t high = static_cast<uint16_t>(MapAttribute(w.titleAttr) << 8);
  const uint32_t out = IndexOf(canvas, r - 1, first);
  for (int j = 0; j < n; ++j) {
    PutBlockCell(canvas.block, out + static_cast<uint32_t>(j),
                 static_cast<uint16_t>(high | w.title[j]));
  }
}

Canvas CompositeCanvas() {
  const WindowRecord& screen = vw.windows[0];
  return Canvas{vw.compositeSegment, screen.rows, screen.cols};
}

// Reads the status port until bit 0 shows `state`; false when it never does.
bool WaitForRetraceBit(uint8_t state) {
  for (uint16_t reads = 0; reads < kRetraceWaitLimit; ++reads) {
    if ((pcInPort(vw.statusPort) & kStatusRetrace) == state) return true;
  }
  return false;
}

// One cell per retrace, with interrupts off from the waits to the write, so
// that the write falls inside the retrace on adapters that show snow. A port
// that never retraces paces nothing: the rest goes over in one block.
void CopyPacedByRetrace(uint16_t cellCount) {
  for (uint16_t k = 0; k < cellCount; ++k) {
    const uint16_t offset = static_cast<uint16_t>(k * 2);
    pcDisableInterrupts();
    const bool paced = WaitForRetraceBit(0) && WaitForRetraceBit(kStatusRetrace);
    if (!paced) {
      pcEnableInterrupts();
      pcMoveCells(vw.videoSegment, offset, vw.compositeSegment, offset,
                  static_cast<uint16_t>(cellCount - k));
      return;
    }
    pcMoveCells(vw.videoSegment, offset, vw.compositeSegment, offset, 1);
    pcEnableInterrupts();
  }
}

void PlaceCursor(const WindowRecord& w) {
  if (w.cursorSize == 0 || w.curRow < w.viewTop || w.curCol < w.viewLeft ||
      w.curRow - w.viewTop >= w.viewRows ||
      w.curCol - w.viewLeft >= w.viewCols) {
    biosSetCursorShape(kCursorOff);
    return;
  }
  // The BIOS takes the position in byte registers; it is not compared with
  // the screen size.
  biosSetCursorPosition(static_cast<uint8_t>(w.screenRow + w.curRow - w.viewTop),
                        static_cast<uint8_t>(w.screenCol + w.curCol - w.viewLeft));
  // The cursor sits at the bottom of the cell. A size left over from a
  // taller cell (before a new start-up measured a smaller one) is cut to the
  // whole cell.
  const uint8_t size = w.cursorSize < vw.scanLines ? w.cursorSize : vw.scanLines;
  const uint8_t start = static_cast<uint8_t>(vw.scanLines - size);
  const uint8_t end = vw.scanLines > 0 ? static_cast<uint8_t>(vw.scanLines - 1) : 0;
  biosSetCursorShape(static_cast<uint16_t>((start << 8) | end));
}

}  // namespace

void DrawWindow(const WindowRecord& w) {
  const Canvas canvas = CompositeCanvas();
  DrawView(canvas, w);
  if (DrawFrame(canvas, w)) DrawShadow(canvas, w);
  DrawTitle(canvas, w);
}

void VwRefresh() {
  // Nothing to show before VwInit or after VwShutdown: there is no
  // composite buffer then.
  const WindowRecord* screen = ResolveHandle(0);
  if (screen == nullptr || vw.compositeSegment == 0) return;

  const WindowRecord* cursorWindow = screen;
  for (uint8_t k = 0; k < kRecordCount; ++k) {
    const WindowRecord* w = ResolveHandle(vw.zOrder[k]);
    if (w == nullptr) break;
    if (w->hidden != 0) continue;
    DrawWindow(*w);
    cursorWindow = w;
  }

  const uint16_t cellCount = static_cast<uint16_t>(screen->rows * screen->cols);
  if (vw.snowCheck == 0) {
    pcMoveCells(vw.videoSegment, 0, vw.compositeSegment, 0, cellCount);
  } else {
    CopyPacedByRetrace(cellCount);
  }
  PlaceCursor(*cursorWindow);
}

void VwSetSnow(int16_t flag) {
  const uint16_t bits = static_cast<uint16_t>(flag);
  vw.snowCheck = static_cast<uint8_t>((bits & 0xFF) | (bits >> 8));
}
