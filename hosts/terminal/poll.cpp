#include "hosts/terminal/poll.h"

#include <signal.h>

#include "hosts/terminal/clock.h"
#include "hosts/terminal/ending.h"
#include "hosts/terminal/frames.h"
#include "hosts/terminal/input.h"
#include "hosts/terminal/signals.h"
#include "hosts/terminal/terminal_modes.h"
#include "hosts/terminal/timing.h"

namespace terminalHost {
namespace {

// A quit ends the program here; after a stop the terminal is ours again,
// and after either a stop or a resize it shows who knows what.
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

// How long a poll may halt the processor: until the first of its news (the
// next tick due, the decoder's deadline, a pending frame due, the next turn
// of the rounded clock, or input), at most waitMs. A poll that may not wait
// reads no clock: a refresh polls as it copies.
int64_t haltFor(uint16_t waitMs) {
  if (waitMs == 0 || keysQueued() > 0) return 0;
  const int64_t toTick = nanosToNextTick();
  const int64_t toDecoder = nanosToDecoderDeadline();
  const int64_t toFrame = framePending() ? frameWait() : -1;
  return haltNanos(waitMs, toTick, toDecoder, toFrame, nanosToNextClockTurn());
}

}  // namespace

void pollTerminal(uint16_t waitMs, bool keyTest) {
  // The program waits, or looks for a key: input is its own again.
  if (waitMs > 0 || keyTest) releaseInput();
  handleSignals();
  bool news = deliverElapsedTicks();
  news = deliverKeys() || news;
  noteScreenChanged();
  // Frames are shown while the program waits, not in the middle of its work
  // (a refresh polls the status port as it copies).
  if (waitMs > 0) showFrame(Pace::kLater);
  ringPendingBell();
  if (!readInput(news ? 0 : haltFor(waitMs))) quitOnSignal(SIGHUP);
  if (keyTest) waitForUndecidedKey();
  takeNews();
  handleSignals();
  if (waitMs > 0) showFrame(Pace::kLater);
}

}  // namespace terminalHost
