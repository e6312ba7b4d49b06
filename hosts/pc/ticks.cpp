/*
 * Brings the emulated PC's timer up to the host's running tick count.
 */
#include "hosts/pc/ticks.h"

#include <algorithm>

#include "machine/emulated/emulated_machine.h"

namespace hostPc {

int64_t nanosToNeededTick(uint64_t delivered, int64_t elapsed) {
  return nanosToTickAfter(delivered + pcTicksUntilNeeded() - 1, elapsed);
}

bool deliverTicks(uint64_t ticks, uint64_t& delivered) {
  if (ticks <= delivered) return false;
  uint64_t fresh = ticks - delivered;
  delivered = ticks;
  while (fresh > 0) {
    // One call is passed at most 32 bits of ticks, so a larger backlog goes in several.
    const auto chunk =
        static_cast<uint32_t>(std::min<uint64_t>(fresh, 0xFFFFFFFF));
    pcTimerTicks(chunk);
    fresh -= chunk;
  }
  return true;
}

}  // namespace hostPc
