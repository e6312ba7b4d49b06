#include "hosts/terminal/poll.h"

#include <signal.h>

#include "hosts/shared/pacing.h"
#include "hosts/terminal/clock.h"
#include "hosts/terminal/ending.h"
#include "hosts/terminal/frames.h"
#include "hosts/terminal/input.h"
#include "hosts/terminal/signals.h"
#include "hosts/terminal/terminal_modes.h"
#include "hosts/terminal/timing.h"

namespace terminalHost {
namespace {

// Step 1. A quit ends the program here; after a stop the terminal is ours
// again, and after either a stop or a resize it shows who knows what.
void handleSignals() {
  if (quitSignal() != 0) quitOnSignal(quitSignal());
  if (takeContinued()) {
    enterRaw();
    readTerminalSize();
    repaintAll();
  }
  if (takeResized()) {
    readTerminalSize();
    repaintAll();
  }
}

// Step 2. True when anything reached the machine.
bool deliverNews() {
  expireUndecided();
  bool news = deliverElapsedTicks();
  news = deliverKeys() || news;
  if (takeRefused()) ringBell();
  return news;
}

// Step 3. The nanoseconds until the pending frame's slot, -1 when none is
// left pending.
int64_t showPending(Pace pace) {
  int64_t wait = pace == Pace::kNone ? 0 : showFrame();
  while (pace == Pace::kWait && wait > 0) {
    if (!readInput(wait)) sleepFor(wait);
    wait = showFrame();
  }
  ringPendingBell();
  return wait > 0 ? wait : -1;
}

// Steps 1 to 3.
bool takeTurn(const Wake& how, int64_t& toFrame) {
  handleSignals();
  const bool news = deliverNews();
  toFrame = showPending(how.pace);
  return news;
}

// Step 4's halt: until the first of the next news (the tick the machine
// needs, the decoder's deadline, a pending frame's slot, the next turn of
// the rounded clock, or input), at most waitMs. A wake that may not wait reads
// no clock: a refresh polls as it copies.
int64_t haltFor(uint16_t waitMs, int64_t toFrame) {
  if (waitMs == 0 || keysQueued() > 0) return 0;
  return sharedHost::haltNanos(waitMs, nanosToNeededTick(),
                               nanosToDecoderDeadline(), toFrame,
                               nanosToNextClockTurn());
}

}  // namespace

void wake(const Wake& how) {
  // The program waits, or looks for a key: input is its own again.
  if (how.waitMs > 0 || how.keyTest) releaseInput();
  int64_t toFrame = -1;
  const bool news = takeTurn(how, toFrame);
  if (!readInput(news ? 0 : haltFor(how.waitMs, toFrame))) {
    quitOnSignal(SIGHUP);
  }
  if (how.keyTest) waitForUndecidedKey();
  takeTurn(how, toFrame);
}

}  // namespace terminalHost
