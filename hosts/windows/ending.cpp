#include "hosts/windows/ending.h"

#include <stdlib.h>
#include <windows.h>

#include "hosts/windows/clock.h"
#include "hosts/windows/console.h"
#include "hosts/windows/screen.h"

namespace windowsHost {
namespace {

// What a console program ended by its console's close event exits with.
constexpr UINT kClosedStatus = 0xC000013A;  // STATUS_CONTROL_C_EXIT

void leaveConsole() {
  showLastFrame();
  restoreConsole();
  holdFineTimer(false);
}

}  // namespace

void exitProgram(uint8_t status) {
  leaveConsole();
  exit(status);
}

void quitFromOutside() {
  leaveConsole();
  ExitProcess(kClosedStatus);
}

}  // namespace windowsHost
