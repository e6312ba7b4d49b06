// Drives the window system with arbitrary calls on the simulated PC and
// checks the z-order list and the DOS blocks after every one, and every
// refresh's picture against a cell-by-cell model of the composition. The
// sanitizers catch any access outside the emulated memory; a broken list, a
// damaged block header (a write past a buffer's end) or a cell the model
// disagrees with aborts.
//
// Input: four bytes choose the machine (adapter answers, free memory), how
// much the heap hands back to DOS for bare VwInit and VwCreate calls, and
// whether the window system is started before the calls, with a dressed
// window or not (whose size, place and decoration follow); then a sequence of
// calls, each an operation byte followed by its 16-bit
// arguments (little-endian) and, for text arguments, a length byte and the
// characters. Missing bytes read as 0.

#include <stddef.h>
#include <stdint.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "console/services.h"
#include "fuzz/fuzz_input.h"
#include "hosts/sim/sim_host.h"
#include "machine/machine.h"
#include "test_support/dos_memory.h"
#include "test_support/program_start.h"
#include "vw/vw_check.h"
#include "vw/vw_internal.h"

// The fuzz target checks the window system's internals.
using namespace vwInternal;

namespace {

// The input being run; simRun takes a plain function.
FuzzInput input;

// Most arguments of interest are small (sizes, positions, handles, colours),
// so one byte gives 0–254; the byte FFh is followed by any 16-bit value.
constexpr uint8_t kWideArg = 0xFF;

int16_t NextArg() {
  const uint8_t first = input.byte();
  if (first != kWideArg) return first;
  return static_cast<int16_t>(input.word());
}

// Handles: one byte picks −1 to 16 (every record and the nearest invalid
// values on both sides); FFh is followed by any 16-bit value.
constexpr uint8_t kHandleChoices = 18;

int16_t NextHandle() {
  const uint8_t first = input.byte();
  if (first == kWideArg) return static_cast<int16_t>(input.word());
  return static_cast<int16_t>(first % kHandleChoices - 1);
}

// Texts point into a copy so that a text never reads past the input.
uint8_t textStore[256];

Text NextText() {
  const uint8_t length = input.byte();
  for (uint16_t i = 0; i < length; ++i) textStore[i] = input.byte();
  return Text{textStore, length};
}

[[noreturn]] void Broken(const char* what) {
  std::fprintf(stderr, "z-order invariant broken: %s\n", what);
  std::abort();
}

void CheckZOrder() {
  if (const char* fault = VwCheckOrder()) Broken(fault);
}

// A write past the end of a window buffer or the composite buffer lands on
// the control block of the next DOS block: every block the window system
// owns must still carry its own intact header, and the chain must walk.
void CheckBlock(uint16_t segment, const WindowRecord& size, const char* what) {
  const uint16_t header = static_cast<uint16_t>(segment - 1);
  const uint8_t type = pcPeekByte(header, 0);
  const uint16_t paragraphs = pcPeekWord(header, 3);
  const uint32_t needed =
      (static_cast<uint32_t>(size.rows) * size.cols * 2 + 15) / 16;
  if ((type != 'M' && type != 'Z') || pcPeekWord(header, 1) == 0 ||
      paragraphs != needed) {
    std::fprintf(stderr, "DOS block of %s damaged\n", what);
    std::abort();
  }
}

void CheckMemory() {
  for (uint8_t h = 0; h < kRecordCount; ++h) {
    if (vw.inUse[h] != 0)
      CheckBlock(vw.windows[h].buffer, vw.windows[h], "a window");
  }
  if (vw.inUse[0] != 0)
    CheckBlock(vw.compositeSegment, vw.windows[0], "the composite");
  if (!memoryChainIntact()) {
    std::fprintf(stderr, "DOS memory chain damaged\n");
    std::abort();
  }
}

// The composition one cell at a time, straight from the rules: each
// visible window in z-order puts its view, then its frame, its shadow and
// its title over what the composite held, and whatever falls outside the
// screen or the window's buffer is skipped.
struct ModelScreen {
  int rows = 0;
  int cols = 0;
  std::vector<uint16_t> cells;

  bool inside(int row, int col) const {
    return row >= 0 && row < rows && col >= 0 && col < cols;
  }
  size_t at(int row, int col) const {
    return static_cast<size_t>(row * cols + col);
  }
  void put(int row, int col, uint16_t cell) {
    if (inside(row, col)) cells[at(row, col)] = cell;
  }
  void recolour(int row, int col, uint8_t attr) {
    if (!inside(row, col)) return;
    uint16_t& cell = cells[at(row, col)];
    cell = static_cast<uint16_t>((cell & 0xFF) | attr << 8);
  }
};

void ModelWindow(ModelScreen& s, const WindowRecord& w) {
  const int r = w.screenRow, c = w.screenCol, h = w.viewRows, n = w.viewCols;
  for (int i = 0; i < h; ++i) {
    for (int j = 0; j < n; ++j) {
      const int row = w.viewTop + i, col = w.viewLeft + j;
      if (row >= w.rows || col >= w.cols) continue;
      s.put(r + i, c + j,
            BlockCell(w.buffer, static_cast<uint32_t>(row * w.cols + col)));
    }
  }
  const bool frame = w.frameType >= 1 && w.frameType <= kFrameStyles &&
                     s.cols - n >= 2 && c != 0 && s.rows - h >= 2 && r != 0;
  if (frame) {
    const uint8_t* ch = vw.frameTable[w.frameType - 1];
    const uint16_t high = static_cast<uint16_t>(MapAttribute(w.frameAttr) << 8);
    auto edge = [&](int part) {
      return static_cast<uint16_t>(high | ch[part]);
    };
    s.put(r - 1, c - 1, edge(kTopLeft));
    s.put(r - 1, c + n, edge(kTopRight));
    s.put(r + h, c - 1, edge(kBottomLeft));
    s.put(r + h, c + n, edge(kBottomRight));
    for (int j = 0; j < n; ++j) {
      s.put(r - 1, c + j, edge(kTop));
      s.put(r + h, c + j, edge(kBottom));
    }
    for (int i = 0; i < h; ++i) {
      s.put(r + i, c - 1, edge(kLeft));
      s.put(r + i, c + n, edge(kRight));
    }
  }
  if (frame && w.shadowChar != 0 && s.cols - n >= 3 && s.rows - h >= 3) {
    const uint8_t attr = MapAttribute(w.shadowAttr);
    const uint16_t cell = static_cast<uint16_t>(w.shadowChar | attr << 8);
    auto shade = [&](int row, int col) {
      if (w.shadowChar == kShadowRecolour) {
        s.recolour(row, col, attr);
      } else {
        s.put(row, col, cell);
      }
    };
    for (int i = 0; i <= h; ++i) shade(r + i, c + n + 1);
    for (int j = 0; j < n + 2; ++j) shade(r + h + 1, c + j);
  }
  if (w.titleLen != 0 && r != 0 && n >= 3) {
    const uint16_t high = static_cast<uint16_t>(MapAttribute(w.titleAttr) << 8);
    for (int j = 0; j < w.titleLen && j < n - 2; ++j) {
      s.put(r - 1, c + 1 + j, static_cast<uint16_t>(high | w.title[j]));
    }
  }
}

[[noreturn]] void Mismatch(const char* where, uint32_t index, uint16_t got,
                           uint16_t want) {
  std::fprintf(stderr, "refresh: %s cell %u is %04X, the model says %04X\n",
               where, index, got, want);
  std::abort();
}

// VwRefresh, with the composite and video memory checked against the model
// built on what the composite held before.
void CheckedRefresh() {
  const WindowRecord* screen = ResolveHandle(0);
  if (screen == nullptr || vw.compositeSegment == 0) {
    VwRefresh();
    return;
  }
  ModelScreen model;
  model.rows = screen->rows;
  model.cols = screen->cols;
  const uint32_t cells = static_cast<uint32_t>(model.rows * model.cols);
  for (uint32_t k = 0; k < cells; ++k) {
    model.cells.push_back(BlockCell(vw.compositeSegment, k));
  }
  for (uint8_t k = 0; k < kRecordCount; ++k) {
    const WindowRecord* w = ResolveHandle(vw.zOrder[k]);
    if (w == nullptr) break;
    if (w->hidden == 0) ModelWindow(model, *w);
  }
  VwRefresh();
  for (uint32_t k = 0; k < cells; ++k) {
    const uint16_t composite = BlockCell(vw.compositeSegment, k);
    if (composite != model.cells[k]) {
      Mismatch("composite", k, composite, model.cells[k]);
    }
    const uint16_t video = BlockCell(vw.videoSegment, k);
    if (video != model.cells[k]) Mismatch("video", k, video, model.cells[k]);
  }
}

void Call(uint8_t op) {
  int16_t a = 0, b = 0, c = 0, d = 0;
  int32_t bytes = 0;
  uint8_t field[80] = {};
  switch (op % 46) {
    case 0: {
      const int16_t rows = NextArg();
      VwInit(rows, NextArg(), a);
      break;
    }
    case 1:
      VwShutdown();
      break;
    case 2: {
      const int16_t r = NextArg(), k = NextArg(), t = NextArg(), l = NextArg(),
                    bo = NextArg(), ri = NextArg();
      VwCreate(r, k, t, l, bo, ri, a, b);
      break;
    }
    case 3:
      VwClose(NextHandle());
      break;
    case 4:
      VwToFront(NextHandle());
      break;
    case 5:
      VwTopWindow(a);
      break;
    case 6: {
      const int16_t rows = NextArg();
      VwMemoryNeeded(rows, NextArg(), bytes, a);
      break;
    }
    case 7:
      VwSetMono(NextArg());
      break;
    case 8: {
      const int16_t h = NextHandle();
      VwPrint(h, NextText());
      break;
    }
    case 9: {
      const int16_t h = NextHandle();
      VwPrintLine(h, NextText());
      break;
    }
    case 10:
      VwClear(NextHandle());
      break;
    case 11: {
      const int16_t h = NextHandle(), fg = NextArg();
      VwColor(h, fg, NextArg());
      break;
    }
    case 12:
      VwGetColor(NextHandle(), a, b);
      break;
    case 13: {
      const int16_t h = NextHandle(), row = NextArg();
      VwLocate(h, row, NextArg());
      break;
    }
    case 14:
      VwGetCursor(NextHandle(), a, b);
      break;
    case 15: {
      const int16_t h = NextHandle();
      VwSetCursorSize(h, NextArg());
      break;
    }
    case 16:
      VwGetCursorSize(NextHandle(), a);
      break;
    case 17: {
      const int16_t h = NextHandle();
      VwSetScroll(h, NextArg());
      break;
    }
    case 18:
      VwGetScroll(NextHandle(), a);
      break;
    case 19:
      VwInsertChar(NextHandle());
      break;
    case 20:
      VwDeleteChar(NextHandle());
      break;
    case 21:
      VwInsertLine(NextHandle());
      break;
    case 22:
      VwDeleteLine(NextHandle());
      break;
    case 23: {
      const int16_t s = NextHandle();
      VwCopy(s, NextHandle());
      break;
    }
    case 24: {
      const int16_t h = NextHandle(), row = NextArg();
      VwMove(h, row, NextArg());
      break;
    }
    case 25: {
      const int16_t h = NextHandle(), rows = NextArg();
      VwSetView(h, rows, NextArg());
      break;
    }
    case 26: {
      const int16_t h = NextHandle(), row = NextArg();
      VwSetViewOrigin(h, row, NextArg());
      break;
    }
    case 27: {
      const int16_t h = NextHandle(), style = NextArg(), fg = NextArg();
      VwBorder(h, style, fg, NextArg());
      break;
    }
    case 28: {
      const int16_t h = NextHandle();
      const Text text = NextText();
      const int16_t fg = NextArg();
      VwTitle(h, text, fg, NextArg());
      break;
    }
    case 29: {
      const int16_t h = NextHandle();
      const Text text = NextText();
      const int16_t fg = NextArg();
      VwShadow(h, text, fg, NextArg());
      break;
    }
    case 30: {
      const int16_t h = NextHandle();
      VwSetHidden(h, NextArg());
      break;
    }
    case 31: {
      const int16_t style = NextArg();
      VwSetFrame(style, NextText());
      break;
    }
    case 32:
      VwGetPosition(NextHandle(), a, b);
      break;
    case 33:
      VwGetView(NextHandle(), a, b);
      break;
    case 34:
      VwGetViewOrigin(NextHandle(), a, b);
      break;
    case 35:
      VwGetSize(NextHandle(), a, b);
      break;
    case 36:
      VwGetBorder(NextHandle(), a, b, c);
      break;
    case 37: {
      const int16_t h = NextHandle();
      const uint8_t length = input.byte() % sizeof field;
      VwGetTitle(h, TextField{field, length}, a, b, c);
      break;
    }
    case 38: {
      const int16_t h = NextHandle();
      const uint8_t length = input.byte() % sizeof field;
      VwGetShadow(h, TextField{field, length}, a, b);
      break;
    }
    case 39:
      VwGetHidden(NextHandle(), a);
      break;
    case 40: {
      const int16_t style = NextArg();
      const uint8_t length = input.byte() % sizeof field;
      VwGetFrame(style, TextField{field, length});
      break;
    }
    case 41:
      CheckedRefresh();
      break;
    case 42:
      VwSetSnow(NextArg());
      break;
    case 43:
      DisplayType(a, d);
      break;
    case 44: {
      const int16_t rows = NextArg();
      VwStart(rows, NextArg(), a);
      break;
    }
    case 45: {
      const int16_t r = NextArg(), k = NextArg(), t = NextArg(), l = NextArg(),
                    bo = NextArg(), ri = NextArg();
      VwOpen(r, k, t, l, bo, ri, a, b);
      break;
    }
    default:
      break;
  }
}

// A run is at most this many calls, so that one input cannot take long.
constexpr int kMaxCalls = 400;

// Prelude flags in the third byte.
constexpr uint8_t kStartFirst = 0x01;
constexpr uint8_t kStartOn43Rows = 0x02;
constexpr uint8_t kDressedWindow = 0x04;

// A window with text, a frame, a title and a shadow (a character or, with
// bit 0 of its byte, the recolouring kind), so that the calls after it
// start from every decoration at once: input gives its size and place, the
// frame style and the shadow.
void OpenDressedWindow() {
  const int16_t rows = NextArg(), cols = NextArg(), top = NextArg(),
                left = NextArg();
  int16_t handle = 0;
  int16_t status = 0;
  VwOpen(rows, cols, top, left, static_cast<int16_t>(top + rows - 1),
         static_cast<int16_t>(left + cols - 1), handle, status);
  if (status != 0) return;
  VwPrint(handle, NextText());
  VwBorder(handle, NextArg(), 14, 1);
  VwTitle(handle, NextText(), 15, 4);
  static const uint8_t kShadows[] = {0xB1, kShadowRecolour};
  VwShadow(handle, Text{&kShadows[input.byte() & 1], 1}, 8, 0);
}
constexpr int32_t kHandBackUnit = 16384;

void RunCalls() {
  const uint8_t handBack = input.byte();
  const uint8_t prelude = input.byte();
  shrinkHeap(-static_cast<int32_t>(handBack & 0x0F) * kHandBackUnit);
  if ((prelude & kStartFirst) != 0) {
    int16_t status = 0;
    VwStart((prelude & kStartOn43Rows) != 0 ? 43 : 25, 80, status);
  }
  if ((prelude & kDressedWindow) != 0) OpenDressedWindow();
  CheckZOrder();
  for (int calls = 0; calls < kMaxCalls && !input.empty(); ++calls) {
    Call(input.byte());
    CheckZOrder();
    CheckMemory();
  }
}

SimConfig MachineFor(uint8_t adapter, uint8_t memory) {
  // Bit 7 of the memory byte makes a small machine, so that refusals come.
  SimConfig config;
  config.displayCombination = (adapter & 0x01) != 0;
  config.egaBios = (adapter & 0x02) != 0;
  config.crtcPort = (adapter & 0x04) != 0 ? kMonoCrtcPort : kColourCrtcPort;
  config.statusBit7Toggles = (adapter & 0x08) != 0;
  config.combinationCode = static_cast<uint8_t>(adapter >> 4);
  if ((memory & 0x80) != 0) {
    config.freeParagraphs = static_cast<uint16_t>((memory & 0x7F) * 0x40);
  }
  // Coarse virtual time, so that the retrace test's two ticks take a few
  // hundred status reads instead of tens of thousands.
  config.pollMicroseconds = 2000;
  return config;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  input = FuzzInput{data, size, 0};
  const uint8_t adapter = input.byte();
  const uint8_t memory = input.byte();
  loadProgram(MachineFor(adapter, memory));
  simRun([] {
    consoleStart();
    RunCalls();
  });
  return 0;
}
