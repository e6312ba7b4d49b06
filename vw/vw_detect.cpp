// Display adapter detection: which adapter and monitor the program runs on,
// and how tall a character cell is for shaping the cursor. Each asks the
// video BIOS and the BIOS data area itself.

#include "machine/machine.h"
#include "vw/vw_internal.h"

using namespace vwInternal;

namespace {

// Low byte of the CRT controller base port: 3D4h colour, 3B4h monochrome.
constexpr uint8_t kColourPortLow = kColourCrtcPort & 0xFF;
constexpr uint8_t kMonoPortLow = kMonoCrtcPort & 0xFF;

// Machine model bytes whose colour adapters have 14-line cells.
constexpr uint8_t kModel9A = 0x9A;
constexpr uint8_t kModel2D = 0x2D;

// Cell heights in scan lines.
constexpr uint8_t kColourCellLines = 8;
constexpr uint8_t kMonoCellLines = 14;
// Video control bit 0: the BIOS's character height is the one in use.
constexpr uint8_t kVideoControlHeightValid = 0x01;

// The test watches for two tick changes, which the timer interrupt always
// brings. A status port that delivers no ticks must not hang it: this many
// polls is far more than two ticks take on any machine, and then the bit
// has not moved, which is an MDA's answer.
constexpr uint32_t kRetracePollLimit = 0x100000;

uint16_t CrtcPort() { return pcPeekWord(kBiosDataSegment, kBdaCrtcPort); }

uint8_t TickByte() { return pcPeekByte(kBiosDataSegment, kBdaTimerTicks); }

// A Hercules card shows its vertical sync on status bit 7, which an MDA
// keeps constant: watch the bit for the rest of this tick and one more.
int16_t RetraceTest() {
  const uint16_t statusPort =
      static_cast<uint16_t>(CrtcPort() + kCrtStatusOffset);
  pcEnableInterrupts();
  const uint8_t referenceBit = pcInPort(statusPort) & kStatusBit7;
  uint8_t referenceTick = TickByte();
  uint8_t tickChanges = 0;
  for (uint32_t polls = 0; polls < kRetracePollLimit; ++polls) {
    if ((pcInPort(statusPort) & kStatusBit7) != referenceBit) {
      return kAdapterHercules;
    }
    const uint8_t tick = TickByte();
    if (tick == referenceTick) continue;
    referenceTick = tick;
    ++tickChanges;
    if (tickChanges == 2) break;
  }
  return kAdapterMda;
}

int16_t LowBitDisplay(uint8_t code) {
  return (code & 1) != 0 ? kDisplayMono : kDisplayColour;
}

}  // namespace

void DisplayType(int16_t& adapter, int16_t& display) {
  uint8_t code = 0;
  if (biosReadDisplayCombination(code) == kDisplayCombinationSupported) {
    // Between the codes named, EGA up to 05h, VGA up to 08h, then MCGA.
    if (code == kCombinationMda) {
      adapter = RetraceTest();
      display = kDisplayMono;
    } else if (code == kCombinationCga) {
      adapter = kAdapterCga;
      display = kDisplayColour;
    } else if (code <= kCombinationEgaMono) {
      adapter = kAdapterEga;
      display = LowBitDisplay(code);
    } else if (code <= kCombinationVgaColour) {
      adapter = kAdapterVga;
      display = LowBitDisplay(code);
    } else {
      adapter = kAdapterMcga;
      display = LowBitDisplay(code);
    }
    return;
  }

  uint8_t memory = 0;
  uint8_t mono = 0;
  if (biosHasEgaBios(memory, mono)) {
    adapter = kAdapterEga;
    // The BIOS answers 0 or 1; anything else still counts as monochrome so
    // the display code stays 0 or 1.
    display = mono != 0 ? kDisplayMono : kDisplayColour;
    return;
  }

  if ((CrtcPort() & 0xFF) == kColourPortLow) {
    adapter = kAdapterCga;
    display = kDisplayColour;
    return;
  }

  adapter = RetraceTest();
  display = kDisplayMono;
}

namespace vwInternal {

void DetectScanLines() {
  uint8_t memory = 0;
  uint8_t mono = 0;
  if (!biosHasEgaBios(memory, mono)) {
    const uint8_t model = pcPeekByte(kRomSegment, kRomModelByte);
    if ((CrtcPort() & 0xFF) == kMonoPortLow) {
      vw.scanLines = kMonoCellLines;
    } else if (model == kModel9A || model == kModel2D) {
      vw.scanLines = kMonoCellLines;
    } else {
      vw.scanLines = kColourCellLines;
    }
    return;
  }
  const uint8_t control = pcPeekByte(kBiosDataSegment, kBdaVideoControl);
  if ((control & kVideoControlHeightValid) != 0) {
    vw.scanLines = pcPeekByte(kBiosDataSegment, kBdaCharHeight);
  } else {
    vw.scanLines = kColourCellLines;
  }
}

}  // namespace vwInternal
