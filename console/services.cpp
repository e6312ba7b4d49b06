// The system services' start and the interrupt hooks, which count ticks and
// key-downs and run the timer event's countdown. The services' other jobs
// have a file each: the timer event (timer_event.cpp), the clock and date
// (clock.cpp), the command tail (command_tail.cpp), pauses (pause.cpp), the
// launch (launch.cpp), the heap (heap.cpp) and the program's end
// (program_end.cpp).
#include "console/services.h"

#include <stdint.h>

#include "console/services_internal.h"
#include "console/services_state.h"
#include "console/text_console_internal.h"
#include "machine/machine.h"

namespace consoleInternal {

Services services;

void tellNextTick() {
  const bool expiryAhead =
      services.timerOn && !services.pausing && !services.pending;
  pcTickMattersIn(expiryAhead ? services.countdown : 1);
}

namespace {

void timerHook() {
  ++services.ticks;
  if (services.timerOn) {
    if (services.countdown > 1) {
      --services.countdown;
    } else {
      // Reloaded at once, so the period does not depend on the handler.
      services.countdown = services.interval;
      services.pending = true;
      ++services.expiries;
    }
  }
  tellNextTick();
  if (services.oldTimer != nullptr) services.oldTimer();
}

void keyboardHook() {
  ++services.keyDowns;
  if (services.oldKeyboard != nullptr) services.oldKeyboard();
}

}  // namespace

void hook() {
  dosSetVector(kVectorTimer, timerHook);
  dosSetVector(kVectorKeyboard, keyboardHook);
  services.hooked = true;
}

void unhook() {
  if (!services.hooked) return;
  pcTickMattersIn(1);  // nothing of ours counts them any more
  dosSetVector(kVectorTimer, services.oldTimer);
  dosSetVector(kVectorKeyboard, services.oldKeyboard);
  services.hooked = false;
}

}  // namespace consoleInternal

using namespace consoleInternal;

void consoleStart() {
  services = Services{};
  startText();

  // Claim all conventional memory: asking for everything fails and tells
  // how much there is.
  resizeHeap(kMaxBlockParagraphs);

  services.oldTimer = dosGetVector(kVectorTimer);
  services.oldKeyboard = dosGetVector(kVectorKeyboard);
  hook();
}
