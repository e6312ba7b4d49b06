#include "hosts/terminal/poll.h"

#include <signal.h>

#include "hosts/terminal/clock.h"
#include "hosts/terminal/ending.h"
#include "hosts/terminal/frames.h"
#include "hosts/terminal/input.h"
#include "hosts/terminal/signals.h"
#include "hosts/terminal/terminal_modes.h"

namespace terminalHost {
namespace {

class TerminalWake final : public sharedHost::WakeHost {
 public:
  int64_t monotonicNanos() override { return terminalHost::monotonicNanos(); }

  // The program waits, or looks for a key: input is its own again.
  void beginWake(const Wake& how) override {
    if (how.waitMs > 0 || how.keyTest) releaseInput();
  }

  // A quit ends the program here; after a stop the terminal is ours again,
  // and after either a stop or a resize it shows who knows what.
  void takeEvents() override {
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

  void queueKeys() override {
    expireUndecided();
    queueDecidedKeys();
    if (takeRefused()) ringBell();
  }

  int64_t showFrame() override { return terminalHost::showFrame(); }

  void ringPendingBell() override { terminalHost::ringPendingBell(); }

  bool waitForInput(int64_t timeoutNs) override { return readInput(timeoutNs); }

  void inputGone() override { quitOnSignal(SIGHUP); }

  void waitForUndecidedKey() override { terminalHost::waitForUndecidedKey(); }

  int64_t nanosToHostNews() override { return nanosToDecoderDeadline(); }

  int64_t nanosToClockTurn() override { return nanosToClockTurnThatMatters(); }
};

TerminalWake terminalWake;

}  // namespace

void wake(const Wake& how) { sharedHost::wake(terminalWake, how); }

}  // namespace terminalHost
