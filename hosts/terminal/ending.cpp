#include "hosts/terminal/ending.h"

#include <stdlib.h>

#include "hosts/shared/placement.h"
#include "hosts/terminal/frames.h"
#include "hosts/terminal/input.h"
#include "hosts/terminal/launch.h"
#include "hosts/terminal/signals.h"
#include "hosts/terminal/terminal_modes.h"
#include "machine/emulated/emulated_machine.h"

namespace terminalHost {
namespace {

// Leaves the terminal as found with its cursor wherever it stands (after a
// command whose cursor is not known), the prompt on the line below.
void leaveAtCommandCursor() {
  writeRestoreBytes();
  leaveRaw();
  writeAll("\r\n");
}

}  // namespace

void exitProgram(uint8_t status) {
  showFrameNow();
  swallowLateReport();
  const bool drew = rawActive();
  if (drew && cursorLeftByCommand()) {
    leaveAtCommandCursor();
    exit(status);
  }
  if (drew) {
    writeAll(leaveBytes(
        sharedHost::belowCommandOutput(pcScreen(), commandOutputRow())));
    leaveRaw();
    // As COMMAND.COM does after a program, the prompt starts on the line
    // below the cursor, not over what the program left there.
    writeAll("\r\n");
  }
  exit(status);
}

void quitOnSignal(int signal) {
  if (rawActive() && hasRenderer()) {
    showFrameNow();
    swallowLateReport();
    if (cursorLeftByCommand()) {
      leaveAtCommandCursor();
      endBySignal(signal);
    }
    const PcScreen prompt = sharedHost::promptAfterQuit(pcScreen());
    writeAll(
        leaveBytes(sharedHost::belowCommandOutput(prompt, commandOutputRow())));
    writeAll("\r\n");
    leaveRaw();
  }
  endBySignal(signal);
}

}  // namespace terminalHost
