// The ports: the CRT status register, whose retrace and sync bits a
// program polls, and through which news comes while it does.
#include "machine/emulated/pc_state.h"

uint8_t pcInPort(uint16_t port) {
  uint16_t statusPort =
      static_cast<uint16_t>(pc.setup.crtcPort + kCrtStatusOffset);
  if (port != statusPort) return 0xFF;
  if (++pc.statusReads >= kStatusReadsPerPoll) {
    pc.statusReads = 0;
    hostPoll(0);
    if (pc.setup.statusBit7Toggles) pc.syncBit ^= kStatusBit7;
  }
  pc.retraceBit ^= kStatusRetrace;
  return static_cast<uint8_t>(pc.retraceBit | pc.syncBit);
}
