// Window table and lifecycle: the sixteen window records, the in-use table,
// the z-order list and the globals every part of the window system reads;
// starting and stopping the system, creating, closing and reordering windows,
// and the shared rules for dimensions, handles and colours.

#include <stdint.h>
#include <string.h>

#include "machine/machine.h"
#include "vw/vw_internal.h"

using namespace vwInternal;

namespace {

constexpr uint8_t kScreenHandle = 0;
constexpr uint8_t kDefaultAttr = 0x07;  // light grey on black

// A block of rows × cols cells must stay addressable from offset 0 of its
// segment: cells × 2 + 15 has to fit in 16 bits.
constexpr uint32_t kMaxBlockBytes = 0xFFFF;
constexpr uint32_t kParagraphBytes = 16;
// VwMemoryNeeded answers for one block of at most FFE0h bytes of cells, so
// that the figure it adds a paragraph to still fits in 16 bits.
constexpr uint32_t kMaxNeededCellBytes = 0xFFE0;
constexpr uint32_t kNeededOverhead = 16;

// The cursor VwShutdown leaves behind: the cell's bottom two scan lines.
constexpr uint8_t kUnderlineLines = 2;

// Colour attribute bits.
constexpr uint8_t kAttrBlink = 0x80;
constexpr uint8_t kAttrIntense = 0x08;
constexpr uint8_t kAttrBaseColour = 0x07;
constexpr uint8_t kAttrForeground = 0x0F;
constexpr uint8_t kForegroundBlink = 0x10;  // foregrounds 16–31 blink
constexpr uint8_t kMonoNormal = 0x07;       // light grey on black
constexpr uint8_t kMonoReverse = 0x70;      // black on light grey
constexpr uint8_t kMonoInvisible = 0x00;

constexpr VwState InitialState() {
  VwState s{};
  s.colorMode = 1;
  s.snowCheck = 0;
  // Black, blue, green, cyan, red, magenta, brown, light grey.
  const uint8_t ranks[8] = {0, 1, 3, 6, 2, 4, 5, 7};
  for (uint8_t i = 0; i < 8; ++i) s.luminanceRank[i] = ranks[i];
  s.scanLines = 0;
  // Styles 1–4 (code page 437 box drawing) at index style − 1; 5–9 stay 0
  // until VwSetFrame defines them.
  const uint8_t builtIn[kFirstUserStyle - 1][kFrameChars] = {
      {0xDA, 0xC4, 0xBF, 0xB3, 0xB3, 0xC0, 0xC4, 0xD9},  // single line
      {0xC9, 0xCD, 0xBB, 0xBA, 0xBA, 0xC8, 0xCD, 0xBC},  // double line
      {0xD6, 0xC4, 0xB7, 0xBA, 0xBA, 0xD3, 0xC4, 0xBD},  // double sides
      {0xD5, 0xCD, 0xB8, 0xB3, 0xB3, 0xD4, 0xCD, 0xBE},  // double top, bottom
  };
  for (uint8_t style = 0; style < kFirstUserStyle - 1; ++style) {
    for (uint8_t part = 0; part < kFrameChars; ++part) {
      s.frameTable[style][part] = builtIn[style][part];
    }
  }
  s.compositeSegment = 0;
  s.statusPort = kColourCrtcPort + kCrtStatusOffset;
  s.videoSegment = kColourVideoSegment;
  for (uint8_t i = 0; i < kRecordCount; ++i) s.zOrder[i] = kEndOfList;
  return s;
}

constexpr VwState kInitialState = InitialState();

bool Running() { return vw.inUse[kScreenHandle] != 0; }

// Paragraphs for a rows × cols buffer; the caller has checked the size.
uint16_t BlockParagraphs(uint32_t cells) {
  return static_cast<uint16_t>((cells * 2 + kParagraphBytes - 1) /
                               kParagraphBytes);
}

bool FitsOneBlock(uint32_t cells) {
  return cells * 2 + kParagraphBytes - 1 <= kMaxBlockBytes;
}

bool AllocateBlock(uint16_t paragraphs, uint16_t& segment) {
  uint16_t largest = 0;
  uint8_t error = 0;
  return dosAllocate(paragraphs, segment, largest, error);
}

void ReleaseBlock(uint16_t segment) {
  uint8_t error = 0;
  (void)dosRelease(segment, error);  // the outcome is not examined
}

// Takes h out of the z-order list: entries after it move down one place and
// the last entry becomes the terminator. Entry 0 is the screen window and is
// not searched.
void RemoveFromList(uint8_t h) {
  for (uint8_t i = 1; i < kRecordCount; ++i) {
    if (vw.zOrder[i] == kEndOfList) return;
    if (vw.zOrder[i] != h) continue;
    for (uint8_t j = i; j + 1 < kRecordCount; ++j) {
      vw.zOrder[j] = vw.zOrder[j + 1];
    }
    vw.zOrder[kRecordCount - 1] = kEndOfList;
    return;
  }
}

// The first terminator entry from `from` on, or kRecordCount when the list
// is full.
uint8_t FirstFreeEntry(uint8_t from) {
  for (uint8_t i = from; i < kRecordCount; ++i) {
    if (vw.zOrder[i] == kEndOfList) return i;
  }
  return kRecordCount;
}

// What a new window starts with, the screen window included: the default
// colour, the cursor at the top left with no size, the view at the buffer's
// origin, and no title, shadow, frame or hiding. A reused slot would
// otherwise show its last owner's decoration.
void StartRecord(WindowRecord& w) {
  w.attr = kDefaultAttr;
  w.curRow = 0;
  w.curCol = 0;
  w.cursorSize = 0;
  w.viewTop = 0;
  w.viewLeft = 0;
  w.titleLen = 0;
  w.shadowChar = 0;
  w.hidden = 0;
  w.frameType = 0;
}

// Handles that VwClose and VwToFront accept: an open window other than the
// screen window.
bool IsClosableWindow(int16_t handle) {
  const uint16_t h = static_cast<uint16_t>(handle);
  return h != kScreenHandle && h < kRecordCount && vw.inUse[h] != 0;
}

}  // namespace

namespace vwInternal {

VwState vw = kInitialState;
uint8_t VwState::inUse[kRecordCount];
WindowRecord VwState::windows[kRecordCount];

void VwResetState() {
  vw = kInitialState;
  memset(VwState::inUse, 0, sizeof VwState::inUse);
  memset(VwState::windows, 0, sizeof VwState::windows);
}

bool CheckDimension(int16_t value) {
  const uint16_t v = static_cast<uint16_t>(value);
  return (v & 0xFF00u) == 0 && v != 0;
}

WindowRecord* ResolveHandle(int16_t handle) {
  const uint16_t h = static_cast<uint16_t>(handle);
  if (h >= kRecordCount || vw.inUse[h] == 0) return nullptr;
  return &vw.windows[h];
}

uint8_t PackColor(int16_t foreground, int16_t background) {
  const uint8_t fg = static_cast<uint8_t>(foreground);
  const uint8_t bg = static_cast<uint8_t>(background);
  uint8_t attr =
      static_cast<uint8_t>((fg & kAttrForeground) | ((bg & 0x0F) << 4));
  if ((fg & kForegroundBlink) != 0) attr |= kAttrBlink;
  return attr;
}

void UnpackColor(uint8_t attr, int16_t& foreground, int16_t& background) {
  foreground = static_cast<int16_t>(attr & kAttrForeground);
  if ((attr & kAttrBlink) != 0)
    foreground = static_cast<int16_t>(foreground + 16);
  background = static_cast<int16_t>((attr >> 4) & kAttrBaseColour);
}

uint8_t MapAttribute(uint8_t attr) {
  if (vw.colorMode != 0) return attr;
  const uint8_t keep = attr & (kAttrBlink | kAttrIntense);
  const uint8_t fore = static_cast<uint8_t>(
      vw.luminanceRank[attr & kAttrBaseColour] + (attr & kAttrIntense));
  const uint8_t back = vw.luminanceRank[(attr >> 4) & kAttrBaseColour];
  if (back < fore) return static_cast<uint8_t>(kMonoNormal | keep);
  if (back > fore) return static_cast<uint8_t>(kMonoReverse | keep);
  return kMonoInvisible;
}

namespace {

// Cells per far operation: a run starting at a normalised offset (below 16)
// stays well inside its segment.
constexpr uint32_t kRunCells = 0x4000;

// Segment and offset of cell `index` of `block`, the offset below 16.
void CellAddress(uint16_t block, uint32_t index, uint16_t& segment,
                 uint16_t& offset) {
  const uint32_t byte = index * 2;
  segment = static_cast<uint16_t>(block + (byte >> 4));
  offset = static_cast<uint16_t>(byte & 0xF);
}

uint32_t LinearOf(uint16_t block, uint32_t index) {
  return (static_cast<uint32_t>(block) << 4) + index * 2;
}

}  // namespace

uint16_t BlockCell(uint16_t block, uint32_t index) {
  uint16_t segment = 0;
  uint16_t offset = 0;
  CellAddress(block, index, segment, offset);
  return pcPeekWord(segment, offset);
}

void PutBlockCell(uint16_t block, uint32_t index, uint16_t cell) {
  uint16_t segment = 0;
  uint16_t offset = 0;
  CellAddress(block, index, segment, offset);
  pcPokeWord(segment, offset, cell);
}

void FillBlockCells(uint16_t block, uint32_t index, uint16_t cell,
                    uint32_t count) {
  while (count > 0) {
    const uint32_t run = count < kRunCells ? count : kRunCells;
    uint16_t segment = 0;
    uint16_t offset = 0;
    CellAddress(block, index, segment, offset);
    pcFillCells(segment, offset, cell, static_cast<uint16_t>(run));
    index += run;
    count -= run;
  }
}

void MoveBlockCells(uint16_t toBlock, uint32_t toIndex, uint16_t fromBlock,
                    uint32_t fromIndex, uint32_t count) {
  // A target above its source is copied from the end, run by run, so that
  // no run overwrites source cells a later run still reads.
  const bool downwards =
      LinearOf(toBlock, toIndex) > LinearOf(fromBlock, fromIndex);
  uint32_t done = 0;
  while (done < count) {
    const uint32_t left = count - done;
    const uint32_t run = left < kRunCells ? left : kRunCells;
    const uint32_t first = downwards ? left - run : done;
    uint16_t toSegment = 0;
    uint16_t toOffset = 0;
    uint16_t fromSegment = 0;
    uint16_t fromOffset = 0;
    CellAddress(toBlock, toIndex + first, toSegment, toOffset);
    CellAddress(fromBlock, fromIndex + first, fromSegment, fromOffset);
    pcMoveCells(toSegment, toOffset, fromSegment, fromOffset,
                static_cast<uint16_t>(run));
    done += run;
  }
}

void ClearBuffer(WindowRecord& w) {
  // A record that never got a block has segment 0: the interrupt vectors.
  if (w.buffer == 0) return;
  const uint16_t blank =
      static_cast<uint16_t>((MapAttribute(w.attr) << 8) | kCharBlank);
  FillBlockCells(w.buffer, 0, blank, static_cast<uint32_t>(w.rows) * w.cols);
}

}  // namespace vwInternal

void VwInit(int16_t rows, int16_t cols, int16_t& status) {
  if (Running()) {
    status = kVwInitAlreadyRunning;
    return;
  }
  WindowRecord& screen = vw.windows[kScreenHandle];
  if (!CheckDimension(rows)) {
    status = kVwInitBadDimension;
    return;
  }
  screen.rows = static_cast<uint8_t>(rows);
  screen.viewRows = screen.rows;
  if (!CheckDimension(cols)) {
    status = kVwInitBadDimension;
    return;
  }
  screen.cols = static_cast<uint8_t>(cols);
  screen.viewCols = screen.cols;

  const uint32_t cells = static_cast<uint32_t>(screen.rows) * screen.cols;
  if (!FitsOneBlock(cells)) {
    status = kVwInitTooLarge;
    return;
  }
  const uint16_t paragraphs = BlockParagraphs(cells);
  uint16_t screenSegment = 0;
  if (!AllocateBlock(paragraphs, screenSegment)) {
    status = kVwInitNoMemory;
    return;
  }
  uint16_t compositeSegment = 0;
  if (!AllocateBlock(paragraphs, compositeSegment)) {
    ReleaseBlock(screenSegment);
    status = kVwInitNoMemory;
    return;
  }
  screen.buffer = screenSegment;
  vw.compositeSegment = compositeSegment;

  StartRecord(screen);
  screen.screenRow = 0;
  screen.screenCol = 0;
  screen.autoScroll = 1;

  vw.zOrder[0] = kScreenHandle;
  vw.inUse[kScreenHandle] = 1;
  ClearBuffer(screen);
  DetectScanLines();

  const uint16_t crtcPort = pcPeekWord(kBiosDataSegment, kBdaCrtcPort);
  vw.statusPort = static_cast<uint16_t>(crtcPort + kCrtStatusOffset);
  vw.videoSegment = (crtcPort & 0xFF) == (kMonoCrtcPort & 0xFF)
                        ? kMonoVideoSegment
                        : kColourVideoSegment;
  status = kVwOk;
}

void VwShutdown() {
  for (uint8_t i = 0; i < kRecordCount; ++i) {
    const uint8_t h = vw.zOrder[i];
    if (h == kEndOfList) break;
    vw.zOrder[i] = kEndOfList;
    if (h >= kRecordCount) continue;  // a corrupt entry owns nothing
    vw.inUse[h] = 0;
    ReleaseBlock(vw.windows[h].buffer);
  }
  // Forgetting the segment keeps a second VwShutdown from releasing a block
  // that DOS may have handed out again.
  if (vw.compositeSegment != 0) {
    ReleaseBlock(vw.compositeSegment);
    vw.compositeSegment = 0;
  }
  // Without a measured cell height there is no underline to shape.
  if (vw.scanLines >= kUnderlineLines) {
    biosSetCursorShape(underlineCursor(vw.scanLines));
  }
}

void VwCreate(int16_t rows, int16_t cols, int16_t top, int16_t left,
              int16_t bottom, int16_t right, int16_t& handle, int16_t& status) {
  if (!Running()) {
    status = kVwCreateNotRunning;
    return;
  }
  const uint8_t entry = FirstFreeEntry(0);
  uint8_t h = 1;
  while (h < kRecordCount && vw.inUse[h] != 0) ++h;
  if (entry == kRecordCount || h == kRecordCount) {
    status = kVwCreateNoSlot;
    return;
  }
  handle = h;

  if (!CheckDimension(rows) || !CheckDimension(cols) ||
      !CheckDimension(right) || !CheckDimension(left) || right < left ||
      !CheckDimension(bottom) || !CheckDimension(top) || bottom < top) {
    status = kVwCreateBadDimension;
    return;
  }
  WindowRecord& w = vw.windows[h];
  w.rows = static_cast<uint8_t>(rows);
  w.cols = static_cast<uint8_t>(cols);
  w.viewCols = static_cast<uint8_t>(right - left + 1);
  w.screenCol = static_cast<uint8_t>(left - 1);
  w.viewRows = static_cast<uint8_t>(bottom - top + 1);
  w.screenRow = static_cast<uint8_t>(top - 1);

  StartRecord(w);
  w.autoScroll = 0;

  const uint32_t cells = static_cast<uint32_t>(w.rows) * w.cols;
  if (!FitsOneBlock(cells)) {
    status = kVwCreateTooLarge;
    return;
  }
  uint16_t segment = 0;
  if (!AllocateBlock(BlockParagraphs(cells), segment)) {
    status = kVwCreateNoMemory;
    return;
  }
  w.buffer = segment;
  ClearBuffer(w);
  vw.zOrder[entry] = h;
  vw.inUse[h] = 1;
  status = kVwOk;
}

void VwClose(int16_t handle) {
  if (!IsClosableWindow(handle)) return;
  const uint8_t h = static_cast<uint8_t>(handle);
  ReleaseBlock(vw.windows[h].buffer);
  vw.inUse[h] = 0;
  RemoveFromList(h);
}

void VwToFront(int16_t handle) {
  if (!IsClosableWindow(handle)) return;
  const uint8_t h = static_cast<uint8_t>(handle);
  RemoveFromList(h);
  const uint8_t entry = FirstFreeEntry(1);
  if (entry < kRecordCount) vw.zOrder[entry] = h;
}

void VwTopWindow(int16_t& handle) {
  uint8_t top = 0;
  for (uint8_t i = 0; i < kRecordCount; ++i) {
    if (vw.zOrder[i] == kEndOfList) break;
    top = vw.zOrder[i];
  }
  handle = top;
}

void VwMemoryNeeded(int16_t rows, int16_t cols, int32_t& bytes,
                    int16_t& status) {
  bytes = 0;
  status = kVwSizeRefused;
  if (!CheckDimension(rows) || !CheckDimension(cols)) return;
  const uint32_t cellBytes =
      static_cast<uint32_t>(rows) * static_cast<uint32_t>(cols) * 2;
  if (cellBytes > kMaxNeededCellBytes) return;
  bytes = static_cast<int32_t>(cellBytes + kNeededOverhead);
  status = kVwOk;
}

void VwSetMono(int16_t flag) { vw.colorMode = flag != 0 ? 0 : 1; }
