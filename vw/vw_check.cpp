// The z-order list's invariant, checked by the tests and the fuzz target
// after operations that change the list.
#include "vw/vw_check.h"

#include <stdint.h>

#include "vw/vw_internal.h"

using namespace vwInternal;

const char* VwCheckOrder() {
  const bool running = vw.inUse[0] != 0;
  if (running && vw.zOrder[0] != 0) return "running without the screen window";
  bool listed[kRecordCount] = {};
  bool ended = false;
  for (uint8_t i = 0; i < kRecordCount; ++i) {
    const uint8_t h = vw.zOrder[i];
    if (h == kEndOfList) {
      ended = true;
      continue;
    }
    if (ended) return "entry after the terminator";
    if (h >= kRecordCount) return "entry out of range";
    if (listed[h]) return "handle listed twice";
    if ((i == 0) != (h == 0)) return "screen window not first";
    listed[h] = true;
  }
  for (uint8_t h = 0; h < kRecordCount; ++h) {
    if (listed[h] != (vw.inUse[h] != 0)) return "list and in-use flags differ";
  }
  return nullptr;
}
