// The one-second timer event: its setting, its countdown's start, and its
// delivery at step boundaries, never inside an interrupt.
#include <stdint.h>

#include "console/services.h"
#include "console/services_internal.h"
#include "console/services_state.h"
#include "machine/machine.h"

namespace consoleInternal {
namespace {

// setTimer's range: one second to one day.
constexpr int32_t kTimerMinSeconds = 1;
constexpr int32_t kTimerMaxSeconds = 86400;

}  // namespace

void stepBoundary() {
  pcDisableInterrupts();
  bool deliver = services.timerOn && services.pending && !services.suspended &&
                 services.handler != nullptr;
  if (deliver) {
    services.pending = false;
    services.suspended = true;
    tellNextTick();
  }
  pcEnableInterrupts();
  if (!deliver) return;
  services.handler();
  services.suspended = false;
}

}  // namespace consoleInternal

using namespace consoleInternal;

uint32_t secondsToTicks(uint32_t seconds) {
  uint32_t remainder = seconds % 5;
  return 18 * seconds + seconds / 5 + (remainder >= 3 ? 1u : 0u);
}

void setTimer(int32_t seconds, void (*handler)()) {
  stepBoundary();
  if (seconds < kTimerMinSeconds || seconds > kTimerMaxSeconds) {
    fatalError(kIllegalFunctionCall, "setTimer");
  }
  pcDisableInterrupts();
  services.interval = secondsToTicks(static_cast<uint32_t>(seconds));
  services.handler = handler;
  pcEnableInterrupts();
}

void enableTimer() {
  stepBoundary();
  // Without setTimer there is nothing to count towards.
  if (services.interval == 0) return;
  pcDisableInterrupts();
  services.countdown = services.interval;
  services.pending = false;
  services.timerOn = true;
  tellNextTick();
  pcEnableInterrupts();
}
