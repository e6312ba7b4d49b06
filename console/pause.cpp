// Pauses: until a key-down, the timer event or a number of seconds.
#include <stdint.h>

#include "console/services.h"
#include "console/services_internal.h"
#include "console/services_state.h"
#include "machine/machine.h"

namespace consoleInternal {
namespace {

// From this many seconds on a pause is not timed: it waits for a key or the
// timer event only.
constexpr int32_t kUntimedPauseSeconds = 131072;

}  // namespace
}  // namespace consoleInternal

using namespace consoleInternal;

void pause(int32_t seconds) {
  stepBoundary();
  bool timed = seconds > 0 && seconds < kUntimedPauseSeconds;
  uint32_t span = timed ? secondsToTicks(static_cast<uint32_t>(seconds)) : 0;
  uint32_t startTicks = services.ticks;
  uint32_t startKeys = services.keyDowns;
  uint32_t startExpiries = services.expiries;
  services.pausing = true;
  tellNextTick();
  // The counters move only inside pcIdle, from the interrupt hooks.
  for (;;) {
    if (services.keyDowns != startKeys) break;
    if (services.expiries != startExpiries) break;
    if (timed && services.ticks - startTicks >= span) break;
    pcIdle(kIdleMs);
  }
  services.pausing = false;
  tellNextTick();
}
