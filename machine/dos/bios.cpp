// The BIOS video (INT 10h) and keyboard (INT 16h) services of a real PC.
#include <stdint.h>

#include "machine/dos/dos_pc.h"

namespace {

constexpr uint8_t kEgaAnswers = 0x1A;  // AL after a supported AX=1A00h
constexpr uint8_t kEgaInformation = 0x10;

void video(Registers& r) { softwareInterrupt<0x10>(r); }
void keyboard(Registers& r) { softwareInterrupt<0x16>(r); }

bool egaBiosPresent() {
  Registers r = withAx(0x1200);
  r.bx = kEgaInformation;
  video(r);
  return (r.bx & 0xFF) != kEgaInformation;
}

uint8_t currentMode() { return pcPeekByte(kBiosDataSegment, kBdaVideoMode); }

uint8_t currentCharHeight() {
  return pcPeekByte(kBiosDataSegment, kBdaCharHeight);
}

// The screen as the program found it, for restoreStartupVideo.
struct StartupVideo {
  bool recorded;
  uint8_t mode;
  uint8_t rows;
  uint8_t charHeight;
  uint8_t scanLines;  // kScanLines..., as a VGA keeps them in 0040:0089
  uint16_t cursorShape;
};

StartupVideo startupVideo;

}  // namespace

void recordStartupVideo() {
  StartupVideo& s = startupVideo;
  s.mode = currentMode();
  s.rows = biosScreenRows();
  s.charHeight = currentCharHeight();
  s.scanLines =
      scanLinesOfVgaData(pcPeekByte(kBiosDataSegment, kBdaVgaDisplayData));
  uint8_t row = 0;
  uint8_t col = 0;
  biosGetCursor(row, col, s.cursorShape);
  s.recorded = true;
}

void restoreStartupVideo() {
  const StartupVideo& s = startupVideo;
  if (!s.recorded) return;
  if (currentMode() != s.mode || biosScreenRows() != s.rows ||
      currentCharHeight() != s.charHeight) {
    // The 43-row mode's 350 lines stay chosen on a VGA for the next mode
    // set unless other ones are.
    if (s.scanLines != kScanLines350) biosSelectScanLines(s.scanLines);
    biosSetVideoMode(s.mode);
    if (currentCharHeight() != s.charHeight) {
      biosLoadCharacterSet(s.charHeight);
    }
  }
  biosSetCursorShape(s.cursorShape);
}

void biosSetVideoMode(uint8_t mode) {
  if (mode > kModeColour80 && mode != kModeMono80) return;
  Registers r = withAx(mode);
  video(r);
}

bool biosSetEga43Rows() {
  if (!egaBiosPresent()) return false;
  // An EGA on a monochrome display keeps mode 7 and its screen at B000h;
  // black and white stays so. The 40-column modes have no room for 80.
  uint8_t mode = currentMode();
  if (mode != kModeMono80 && mode != kModeBlackWhite80) mode = kModeColour80;
  biosSelectScanLines(kScanLines350);  // a VGA's choice; an EGA has them
  Registers r = withAx(mode);
  video(r);
  r = withAx(0x1112);  // the 8x8 character set: 43 rows
  r.bx = 0;
  video(r);
  return true;
}

void biosLoadCharacterSet(uint8_t cellHeight) {
  uint16_t ax = cellHeight == 8    ? 0x1112
                : cellHeight == 14 ? 0x1111
                : cellHeight == 16 ? 0x1114
                                   : 0;
  if (ax == 0 || !egaBiosPresent()) return;
  Registers r = withAx(ax);
  r.bx = 0;
  video(r);
}

void biosSelectScanLines(uint8_t choice) {
  if (choice > kScanLines400) return;
  Registers r = withAx(static_cast<uint16_t>(0x1200 | choice));
  r.bx = 0x30;
  video(r);
}

void biosSetCursorShape(uint16_t shape) {
  Registers r = withAx(0x0100);
  r.cx = shape;
  video(r);
}

void biosSetCursorPosition(uint8_t row, uint8_t col) {
  Registers r = withAx(0x0200);
  r.dx = static_cast<uint16_t>((row << 8) | col);
  video(r);
}

void biosGetCursor(uint8_t& row, uint8_t& col, uint16_t& shape) {
  Registers r = withAx(0x0300);
  video(r);
  row = static_cast<uint8_t>(r.dx >> 8);
  col = static_cast<uint8_t>(r.dx);
  shape = r.cx;
}

void biosScrollUp(uint8_t lines, uint8_t attr, uint8_t top, uint8_t left,
                  uint8_t bottom, uint8_t right) {
  // Some BIOSes write past the screen for a region that leaves it.
  uint8_t rows = biosScreenRows();
  uint8_t cols = biosScreenCols();
  if (bottom >= rows) bottom = static_cast<uint8_t>(rows - 1);
  if (right >= cols) right = static_cast<uint8_t>(cols - 1);
  if (top > bottom || left > right) return;
  if (lines > bottom - top + 1) lines = 0;
  Registers r = withAx(static_cast<uint16_t>(0x0600 | lines));
  r.bx = static_cast<uint16_t>(attr << 8);
  r.cx = static_cast<uint16_t>((top << 8) | left);
  r.dx = static_cast<uint16_t>((bottom << 8) | right);
  video(r);
}

void biosTeletype(uint8_t ch) {
  Registers r = withAx(static_cast<uint16_t>(0x0E00 | ch));
  r.bx = 0x0007;  // page 0; the colour only counts in graphics modes
  video(r);
}

uint8_t biosReadDisplayCombination(uint8_t& bl) {
  Registers r = withAx(0x1A00);
  r.bx = bl;
  video(r);
  if ((r.ax & 0xFF) == kEgaAnswers) bl = static_cast<uint8_t>(r.bx);
  return static_cast<uint8_t>(r.ax);
}

void biosEgaInformation(uint8_t& bl, uint8_t& bh) {
  Registers r = withAx(0x1200);
  r.bx = static_cast<uint16_t>((bh << 8) | kEgaInformation);
  video(r);
  if ((r.bx & 0xFF) == kEgaInformation) {
    bl = kEgaInformation;
    return;
  }
  bl = static_cast<uint8_t>(r.bx);
  bh = static_cast<uint8_t>(r.bx >> 8);
}

uint8_t biosScreenRows() {
  // Only an EGA or VGA BIOS keeps the row count; the others have 25.
  uint8_t less1 = pcPeekByte(kBiosDataSegment, kBdaScreenRowsLess1);
  if (less1 < kStandardRows - 1 || !egaBiosPresent()) return kStandardRows;
  return static_cast<uint8_t>(less1 + 1);
}

uint8_t biosScreenCols() {
  return static_cast<uint8_t>(pcPeekWord(kBiosDataSegment, kBdaScreenCols));
}

uint16_t biosVideoSegment() {
  return currentMode() == kModeMono80 ? kMonoVideoSegment : kColourVideoSegment;
}

bool biosTestKey(uint16_t& key) {
  Registers r = withAx(0x0100);
  keyboard(r);
  if ((r.flags & kZeroFlag) != 0) return false;
  key = r.ax;
  return true;
}

uint16_t biosReadKey() {
  Registers r = withAx(0x0000);
  keyboard(r);
  return r.ax;
}
