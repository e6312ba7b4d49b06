// Screen composition: every visible window, bottom to top, into the
// composite buffer, then one copy of the whole composite to video memory
// and the hardware cursor for the topmost visible window.

#include "machine/machine.h"
#include "vw/vw_internal.h"

using namespace vwInternal;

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

// VwInit and VwCreate give every block at most one segment, so a cell of
// the composite or of a window buffer lies at the block's segment, at twice
// its index, and a row lies twice the block's width after the one above.
uint16_t OffsetOf(int row, int cols, int col) {
  return static_cast<uint16_t>((row * cols + col) * 2);
}

uint16_t PitchOf(int cols) { return static_cast<uint16_t>(cols * 2); }

// The most cells one window puts together in the program's own memory: the
// frame's top edge as far as the screen shows it (at most 255 cells), then
// its bottom edge in whole eights of cells (at most 256); and one of the
// shadow's strips (one more than the view's rows, two more than its
// columns, both less than the screen's 255).
constexpr int kRunMax = 255 + 256;
constexpr int kStripMax = 255;

uint16_t MakeCell(uint8_t ch, uint8_t attr) {
  return static_cast<uint16_t>(ch | (attr << 8));
}

// A window goes into the composite as the machine's block operations on
// its parts, each a run on one row or the same run on several rows: the
// view moves straight from its buffer, the frame's sides and the shadow's
// strips are fills (a recolouring shadow's strips are read, recoloured and
// written back), the frame's top and bottom edges
// (the title over the top) are put together in the program's own memory
// and written in one move. Clipping: no position is negative, and a frame
// is drawn only off row 0 and column 0, so every part starts inside the
// screen or past its right or bottom edge; parts are cut at those edges.

// What DrawWindow puts around one view, decided once per window: the
// frame, drawn only with room on every side; the shadow, only with a frame
// and one more cell of room; and the title, one column in on the row above.
struct Dressing {
  bool frame;
  uint16_t edge[kFrameChars];  // the frame's cells, by FramePart
  bool shadow;
  bool recolour;  // the shadow keeps the characters beneath
  uint8_t shadowAttr;
  uint16_t shadowCell;
  int titleCells;      // 0: no title
  uint16_t titleHigh;  // the title colour in the high byte
};

Dressing DressingOf(const Canvas& canvas, const WindowRecord& w) {
  Dressing d{};
  const int r = w.screenRow;
  const int c = w.screenCol;
  const int h = w.viewRows;
  const int width = w.viewCols;
  d.frame = w.frameType != 0 && w.frameType <= kFrameStyles &&
            canvas.cols - width >= 2 && c != 0 && canvas.rows - h >= 2 &&
            r != 0;
  if (d.frame) {
    const uint8_t* chars = vw.frameTable[w.frameType - 1];
    const uint8_t attr = MapAttribute(w.frameAttr);
    for (uint8_t part = 0; part < kFrameChars; ++part) {
      d.edge[part] = MakeCell(chars[part], attr);
    }
    d.shadow =
        w.shadowChar != 0 && canvas.cols - width >= 3 && canvas.rows - h >= 3;
  }
  if (d.shadow) {
    d.shadowAttr = MapAttribute(w.shadowAttr);
    d.recolour = w.shadowChar == kShadowRecolour;
    d.shadowCell = MakeCell(w.shadowChar, d.shadowAttr);
  }
  if (w.titleLen != 0 && r != 0 && width >= 3) {
    int n = width - 2;
    if (w.titleLen < n) n = w.titleLen;
    if (n > kTitleMax) n = kTitleMax;
    d.titleCells = n;
    d.titleHigh = static_cast<uint16_t>(MapAttribute(w.titleAttr) << 8);
  }
  return d;
}

// A rectangle of the screen: `rows` rows of `cols` cells from (row, col),
// cut at the screen's edges. Empty when nothing of it is on the screen.
struct Part {
  uint16_t offset;
  uint16_t cols;
  uint16_t rows;
};

Part PartOf(const Canvas& canvas, int row, int col, int cols, int rows) {
  if (col + cols > canvas.cols) cols = canvas.cols - col;
  if (row + rows > canvas.rows) rows = canvas.rows - row;
  if (cols <= 0 || rows <= 0) return Part{0, 0, 0};
  return Part{OffsetOf(row, canvas.cols, col), static_cast<uint16_t>(cols),
              static_cast<uint16_t>(rows)};
}

void Fill(const Canvas& canvas, const Part& part, uint16_t cell) {
  if (part.rows == 0) return;
  pcFillCellRows(canvas.block, part.offset, PitchOf(canvas.cols), cell,
                 part.cols, part.rows);
}

// Gives the cells of a part the shadow's colour and keeps their characters.
// The part is one row or one column, at most kStripMax cells.
void Recolour(const Canvas& canvas, const Part& part, uint8_t attr,
              uint16_t* run) {
  if (part.rows == 0) return;
  const uint16_t pitch = PitchOf(canvas.cols);
  pcReadCellRows(run, canvas.block, part.offset, pitch, part.cols, part.rows);
  const int cells = part.cols * part.rows;
  const uint16_t high = static_cast<uint16_t>(attr << 8);
  for (int j = 0; j < cells; ++j) {
    run[j] = static_cast<uint16_t>((run[j] & 0x00FF) | high);
  }
  pcWriteCellRows(canvas.block, part.offset, pitch, run, part.cols, part.rows);
}

// run[0] and run[n + 1] the corners, run[1 ... n] the edge between. The
// edge goes in eight cells at a time (one vector store where there is one),
// past its end up to the next eight, which the last corner then covers or
// nothing reads: run has room for that.
void EdgeRun(uint16_t* run, int n, uint16_t first, uint16_t edge,
             uint16_t last) {
  for (int j = 0; j < n + 1; j += 8) {
    for (int k = 0; k < 8; ++k) run[j + k] = edge;
  }
  run[0] = first;
  run[n + 1] = last;
}

// The row above the view: the frame's top edge with the title over it, or
// the title alone over whatever lies there; and the frame's bottom edge.
// The two edges lie h + 1 rows apart and go out in one write, one after the
// other in run. They are put together before the window's other parts are
// drawn and written after them: a wide read of cells just stored in pieces
// has to wait for the stores to finish.
struct Edges {
  Part part;      // the top edge, or the title alone
  uint16_t rows;  // 2 with the bottom edge
  uint16_t pitch;
  const uint16_t* cells;
};

Edges PutEdgesTogether(const Canvas& canvas, const WindowRecord& w,
                       const Dressing& d, uint16_t* run) {
  const int r = w.screenRow;
  const int c = w.screenCol;
  const int width = w.viewCols;
  Edges e{};
  if (d.frame) {
    EdgeRun(run, width, d.edge[kTopLeft], d.edge[kTop], d.edge[kTopRight]);
  }
  // The title starts one column right of the view's left edge.
  uint16_t* title = run + 2;
  const uint16_t high = d.titleHigh;
  for (int j = 0; j < d.titleCells; ++j) {
    title[j] = static_cast<uint16_t>(high | w.title[j]);
  }
  if (!d.frame) {
    e.part = PartOf(canvas, r - 1, c + 1, d.titleCells, 1);
    e.rows = e.part.rows;
    e.cells = title;
    return e;
  }
  e.part = PartOf(canvas, r - 1, c - 1, width + 2, 1);
  if (e.part.rows == 0) return e;
  // The bottom edge follows the top's cells that are on the screen.
  EdgeRun(run + e.part.cols, width, d.edge[kBottomLeft], d.edge[kBottom],
          d.edge[kBottomRight]);
  e.rows = r + w.viewRows < canvas.rows ? 2 : 1;
  e.pitch = PitchOf(canvas.cols * (w.viewRows + 1));
  e.cells = run;
  return e;
}

void WriteEdges(const Canvas& canvas, const Edges& e) {
  if (e.rows == 0) return;
  pcWriteCellRows(canvas.block, e.part.offset, e.pitch, e.cells, e.part.cols,
                  e.rows);
}

// The view's rows straight from the buffer. Cells of the view that the
// buffer has not got (a view larger than what is left of the buffer) keep
// what lies beneath.
void DrawView(const Canvas& canvas, const WindowRecord& w, int count,
              int height) {
  if (count <= 0 || height <= 0) return;
  const uint16_t source = OffsetOf(w.viewTop, w.cols, w.viewLeft);
  const uint16_t target = OffsetOf(w.screenRow, canvas.cols, w.screenCol);
  if (count == w.cols && count == canvas.cols) {
    // Buffer and screen rows have the same stride (the screen window): one
    // block move for the whole view.
    pcMoveCells(canvas.block, target, w.buffer, source,
                static_cast<uint16_t>(count * height));
    return;
  }
  pcMoveCellRows(canvas.block, target, PitchOf(canvas.cols), w.buffer, source,
                 PitchOf(w.cols), static_cast<uint16_t>(count),
                 static_cast<uint16_t>(height));
}

// The frame's sides, then the shadow: its right strip down to the bottom
// edge's row and its bottom strip below, corner included.
void DrawSidesAndShadow(const Canvas& canvas, const WindowRecord& w,
                        const Dressing& d) {
  const int r = w.screenRow;
  const int c = w.screenCol;
  const int h = w.viewRows;
  const int width = w.viewCols;
  Fill(canvas, PartOf(canvas, r, c - 1, 1, h), d.edge[kLeft]);
  Fill(canvas, PartOf(canvas, r, c + width, 1, h), d.edge[kRight]);
  if (!d.shadow) return;

  const Part right = PartOf(canvas, r, c + width + 1, 1, h + 1);
  const Part bottom = PartOf(canvas, r + h + 1, c, width + 2, 1);
  if (d.recolour) {
    uint16_t cells[kStripMax];
    Recolour(canvas, right, d.shadowAttr, cells);
    Recolour(canvas, bottom, d.shadowAttr, cells);
    return;
  }
  Fill(canvas, right, d.shadowCell);
  Fill(canvas, bottom, d.shadowCell);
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
    const bool paced =
        WaitForRetraceBit(0) && WaitForRetraceBit(kStatusRetrace);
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
  biosSetCursorPosition(
      static_cast<uint8_t>(w.screenRow + w.curRow - w.viewTop),
      static_cast<uint8_t>(w.screenCol + w.curCol - w.viewLeft));
  // The cursor sits at the bottom of the cell. A size left over from a
  // taller cell (before a new start-up measured a smaller one) is cut to the
  // whole cell.
  const uint8_t size =
      w.cursorSize < vw.scanLines ? w.cursorSize : vw.scanLines;
  const uint8_t start = static_cast<uint8_t>(vw.scanLines - size);
  const uint8_t end =
      vw.scanLines > 0 ? static_cast<uint8_t>(vw.scanLines - 1) : 0;
  biosSetCursorShape(static_cast<uint16_t>((start << 8) | end));
}

}  // namespace

namespace vwInternal {

void DrawWindow(const WindowRecord& w) {
  const Canvas canvas = CompositeCanvas();
  // Clipping: the view reads only buffer cells that exist and writes only
  // screen cells that exist; the rest of the view is left as it is.
  int count = w.viewCols;
  if (w.viewLeft + count > w.cols) count = w.cols - w.viewLeft;
  if (w.screenCol + count > canvas.cols) count = canvas.cols - w.screenCol;
  int height = w.viewRows;
  if (w.viewTop + height > w.rows) height = w.rows - w.viewTop;
  if (w.screenRow + height > canvas.rows) height = canvas.rows - w.screenRow;

  // The parts do not overlap, except the title over the frame's top edge,
  // so only that order matters.
  const Dressing d = DressingOf(canvas, w);
  uint16_t run[kRunMax];
  const Edges edges = PutEdgesTogether(canvas, w, d, run);
  DrawView(canvas, w, count, height);
  if (d.frame) DrawSidesAndShadow(canvas, w, d);
  WriteEdges(canvas, edges);
}

}  // namespace vwInternal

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
