// The BIOS: its data area, the video and keyboard services, and its own
// work behind the timer and keyboard interrupts (the tick count and the
// keyboard buffer), which processor.cpp raises when the host brings news.
#include <string.h>

#include "machine/emulated/pc_state.h"

namespace {

constexpr uint8_t kEga43CharHeight = 8;
// Display combination codes of a VGA: monochrome and colour display.
constexpr uint8_t kCombinationVgaMono = 0x07;
// 0040:0089 bit 0: the VGA is the active adapter.
constexpr uint8_t kVgaDataActive = 0x01;
// The cell heights of the three scan-line choices' 25-row text modes.
constexpr uint8_t kCellHeights[] = {8, 14, 16};

// Page 0's cursor as the BIOS data area keeps it, 0-based.
uint8_t pageCursorRow() {
  return static_cast<uint8_t>(pcPeekWord(kBiosDataSegment, kBdaCursorPos) >> 8);
}
uint8_t pageCursorCol() {
  return static_cast<uint8_t>(pcPeekWord(kBiosDataSegment, kBdaCursorPos));
}
void storeCursor(uint8_t row, uint8_t col) {
  pcPokeWord(kBiosDataSegment, kBdaCursorPos,
             static_cast<uint16_t>((row << 8) | col));
}

// Records a text mode of `rows` rows in the BIOS data area and blanks its
// page.
void layOutTextPage(uint8_t mode, uint8_t rows, uint8_t charHeight) {
  pcPokeByte(kBiosDataSegment, kBdaVideoMode, mode);
  pcPokeWord(kBiosDataSegment, kBdaScreenCols, kScreenCols);
  pcPokeByte(kBiosDataSegment, kBdaScreenRowsLess1,
             static_cast<uint8_t>(rows - 1));
  pcPokeWord(kBiosDataSegment, kBdaCharHeight, charHeight);
  pcFillCells(biosVideoSegment(), 0, kBlankCell,
              static_cast<uint16_t>(rows * kScreenCols));
}

// Sets up a text page of `rows` rows, blank, cursor home.
void startTextPage(uint8_t mode, uint8_t rows, uint8_t charHeight) {
  layOutTextPage(mode, rows, charHeight);
  storeCursor(0, 0);
  pcPokeWord(kBiosDataSegment, kBdaCursorShape, underlineCursor(charHeight));
  pc.screenChanged = true;
  hostModeSet(rows);
}

// A VGA BIOS: it answers both the EGA information and the display
// combination call with a VGA's code.
bool vgaBios() {
  const HostSetup& s = pc.setup;
  return s.egaBios && s.displayCombination &&
         (s.combinationCode == kCombinationVgaMono ||
          s.combinationCode == kCombinationVgaColour);
}

// The scan lines of the start-up text mode, from its cell height.
uint8_t startupScanLines() {
  uint8_t height = pc.setup.charHeight;
  return height <= kCellHeights[kScanLines200]   ? kScanLines200
         : height <= kCellHeights[kScanLines350] ? kScanLines350
                                                 : kScanLines400;
}

void recordScanLines(uint8_t choice) {
  uint8_t data = pcPeekByte(kBiosDataSegment, kBdaVgaDisplayData);
  data = static_cast<uint8_t>(data & ~(kVgaData200Lines | kVgaData400Lines));
  if (choice == kScanLines200) data |= kVgaData200Lines;
  if (choice == kScanLines400) data |= kVgaData400Lines;
  pcPokeByte(kBiosDataSegment, kBdaVgaDisplayData, data);
}

// The cell height a mode set gives: a VGA's follows the scan lines chosen
// last, the start-up ones giving the start-up height; other adapters always
// have theirs.
uint8_t modeCellHeight() {
  if (!vgaBios()) return pc.setup.charHeight;
  uint8_t choice =
      scanLinesOfVgaData(pcPeekByte(kBiosDataSegment, kBdaVgaDisplayData));
  return choice == startupScanLines() ? pc.setup.charHeight
                                      : kCellHeights[choice];
}

// How long a test of the keyboard that found nothing new halts at most:
// past the tick that matters.
uint16_t haltMs() {
  const uint32_t ticks = pcTicksUntilNeeded();
  if (ticks >= 0xFFFFu / kHaltMaxMs) return 0xFFFF;
  return static_cast<uint16_t>(ticks * kHaltMaxMs);
}

uint8_t keyCount() {
  return static_cast<uint8_t>((pc.keyTail + kKeyBufferSize - pc.keyHead) %
                              kKeyBufferSize);
}

}  // namespace

void biosPowerOn() {
  const HostSetup& s = pc.setup;
  uint8_t mode = s.videoMode == kModeMono80 ? kModeMono80 : kModeColour80;
  pcPokeWord(kBiosDataSegment, kBdaCrtcPort, s.crtcPort);
  pcPokeByte(kBiosDataSegment, kBdaVideoControl, s.videoControl);
  if (vgaBios()) {
    pcPokeByte(kBiosDataSegment, kBdaVgaDisplayData, kVgaDataActive);
    recordScanLines(startupScanLines());
  }
  // What the screen showed before the program is not known to video
  // memory; it holds blanks and no cell counts as written.
  layOutTextPage(mode, kStandardRows, s.charHeight);
  pcForgetTouched();
  uint8_t row = s.cursorRow < kStandardRows ? s.cursorRow : kStandardRows - 1;
  uint8_t col = s.cursorCol < kScreenCols ? s.cursorCol : kScreenCols - 1;
  storeCursor(row, col);
  pcPokeWord(kBiosDataSegment, kBdaCursorShape, s.cursorShape);
  pc.screenChanged = false;
  pc.newsSinceKeyTest =
      true;  // the first test of the keyboard waits for nothing
}

void biosSetVideoMode(uint8_t mode) {
  if (mode != kModeColour80 && mode != kModeMono80) return;
  startTextPage(mode, kStandardRows, modeCellHeight());
}

bool biosSetEga43Rows() {
  if (!pc.setup.egaBios) return false;
  biosSelectScanLines(kScanLines350);
  // An EGA on a monochrome display gets its 43 rows in mode 7: switching to
  // the colour mode would move the screen away from B000h.
  uint8_t mode = pcPeekByte(kBiosDataSegment, kBdaVideoMode) == kModeMono80
                     ? kModeMono80
                     : kModeColour80;
  startTextPage(mode, kEgaRows, kEga43CharHeight);
  return true;
}

void biosLoadCharacterSet(uint8_t) {
  // Its modes always come with the start-up cell (see modeCellHeight).
}

void biosSelectScanLines(uint8_t choice) {
  if (!vgaBios() || choice > kScanLines400) return;
  recordScanLines(choice);
}

void biosSetCursorShape(uint16_t shape) {
  pcPokeWord(kBiosDataSegment, kBdaCursorShape, shape);
  pc.screenChanged = true;
  hostShow();
}

void biosSetCursorPosition(uint8_t row, uint8_t col) {
  storeCursor(row, col);
  pc.screenChanged = true;
  hostShow();
}

void biosGetCursor(uint8_t& row, uint8_t& col, uint16_t& shape) {
  row = pageCursorRow();
  col = pageCursorCol();
  shape = pcPeekWord(kBiosDataSegment, kBdaCursorShape);
}

void biosScrollUp(uint8_t lines, uint8_t attr, uint8_t top, uint8_t left,
                  uint8_t bottom, uint8_t right) {
  const uint8_t rows = biosScreenRows();
  const uint8_t cols = biosScreenCols();
  if (bottom >= rows) bottom = static_cast<uint8_t>(rows - 1);
  if (right >= cols) right = static_cast<uint8_t>(cols - 1);
  if (top > bottom || left > right) return;
  uint8_t height = static_cast<uint8_t>(bottom - top + 1);
  uint8_t width = static_cast<uint8_t>(right - left + 1);
  if (lines == 0 || lines > height) lines = height;
  uint16_t segment = biosVideoSegment();
  uint16_t stride = static_cast<uint16_t>(cols * 2);
  uint16_t blank = static_cast<uint16_t>((attr << 8) | ' ');
  for (uint8_t row = top; row <= bottom; ++row) {
    uint16_t to = static_cast<uint16_t>(row * stride + left * 2);
    if (row + lines <= bottom) {
      uint16_t from = static_cast<uint16_t>(to + lines * stride);
      pcMoveCells(segment, to, segment, from, width);
    } else {
      pcFillCells(segment, to, blank, width);
    }
  }
}

void biosTeletype(uint8_t ch) {
  const uint8_t rows = biosScreenRows();
  const uint8_t cols = biosScreenCols();
  uint8_t row = pageCursorRow();
  uint8_t col = pageCursorCol();
  switch (ch) {
    case kCharBell:
      hostBell();
      return;
    case kCharBackspace:
      if (col > 0) --col;
      break;
    case kCharCarriageReturn:
      col = 0;
      break;
    case kCharLineFeed:
      ++row;
      break;
    default: {
      uint16_t offset = static_cast<uint16_t>((row * cols + col) * 2);
      pcPokeByte(biosVideoSegment(), offset, ch);
      if (++col >= cols) {
        col = 0;
        ++row;
      }
      break;
    }
  }
  if (row >= rows) {
    // The teletype scrolls the whole screen in the colour of the cell at
    // the cursor, as the BIOS does.
    row = static_cast<uint8_t>(rows - 1);
    uint16_t offset = static_cast<uint16_t>((row * cols + col) * 2 + 1);
    uint8_t attr = pcPeekByte(biosVideoSegment(), offset);
    biosScrollUp(1, attr, 0, 0, row, static_cast<uint8_t>(cols - 1));
  }
  storeCursor(row, col);
  pc.screenChanged = true;
}

uint8_t biosReadDisplayCombination(uint8_t& bl) {
  if (!pc.setup.displayCombination) return 0x00;
  bl = pc.setup.combinationCode;
  return kDisplayCombinationSupported;
}

void biosEgaInformation(uint8_t& bl, uint8_t& bh) {
  if (!pc.setup.egaBios) return;
  bl = pc.setup.egaMemory;
  bh = pc.setup.egaMonochrome;
}

// The data area's figures, kept within the largest text screen whatever a
// program wrote there, so that no page reaches past the touched map.
uint8_t biosScreenRows() {
  const uint8_t less1 = pcPeekByte(kBiosDataSegment, kBdaScreenRowsLess1);
  return less1 < kMaxScreenRows ? static_cast<uint8_t>(less1 + 1)
                                : kMaxScreenRows;
}

uint8_t biosScreenCols() {
  const uint16_t cols = pcPeekWord(kBiosDataSegment, kBdaScreenCols);
  return cols == 0 || cols > kScreenCols ? kScreenCols
                                         : static_cast<uint8_t>(cols);
}

uint16_t biosVideoSegment() {
  return pcPeekByte(kBiosDataSegment, kBdaVideoMode) == kModeMono80
             ? kMonoVideoSegment
             : kColourVideoSegment;
}

bool biosTestKey(uint16_t& key) {
  if (keyCount() > 0) {
    hostPoll(0);
  } else {
    // A first look answers at once; a look that finds nothing new since the
    // last one halts until the next news.
    hostPollKeyboard(pc.newsSinceKeyTest ? 0 : haltMs());
  }
  pc.newsSinceKeyTest = false;
  if (keyCount() == 0) return false;
  key = pc.keyBuffer[pc.keyHead];
  return true;
}

uint16_t biosReadKey() {
  hostPoll(0);
  while (keyCount() == 0) hostPollKeyboard(haltMs());
  uint16_t key = pc.keyBuffer[pc.keyHead];
  pc.keyHead = static_cast<uint8_t>((pc.keyHead + 1) % kKeyBufferSize);
  return key;
}

bool biosDropKeys() {
  if (keyCount() == 0) return false;
  pc.keyHead = pc.keyTail;
  return true;
}

bool biosKeyBufferFull() { return keyCount() == kKeyBufferSize - 1; }

void biosBufferKey(uint16_t key) {
  if (biosKeyBufferFull()) return;
  pc.keyBuffer[pc.keyTail] = key;
  pc.keyTail = static_cast<uint8_t>((pc.keyTail + 1) % kKeyBufferSize);
}

void biosCountTick() {
  uint32_t ticks = 0;
  memcpy(&ticks, pcBytes(kBiosDataSegment, kBdaTimerTicks), 4);
  if (++ticks >= kTicksPerDay) {
    ticks = 0;
    pcPokeByte(kBiosDataSegment, kBdaMidnight, 1);
  }
  memcpy(pcBytes(kBiosDataSegment, kBdaTimerTicks), &ticks, 4);
}

void pcSetCursorFromHost(uint8_t row, uint8_t col) {
  const uint8_t rows = biosScreenRows();
  const uint8_t cols = biosScreenCols();
  if (row >= rows) row = static_cast<uint8_t>(rows - 1);
  if (col >= cols) col = static_cast<uint8_t>(cols - 1);
  storeCursor(row, col);
  pc.screenChanged = true;
}
