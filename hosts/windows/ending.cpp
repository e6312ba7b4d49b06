#include "hosts/windows/ending.h"

#include <stdlib.h>
#include <windows.h>

#include "hosts/windows/console.h"
#include "hosts/windows/screen.h"
#include "machine/emulated/emulated_machine.h"

namespace windowsHost {
namespace {

// What a console program ended by its console's close event exits with.
constexpr UINT kClosedStatus = 0xC000013A;  // STATUS_CONTROL_C_EXIT

void leaveConsole() {
  stopBlinking();
  showFrame(Pace::kNow);
  // The prompt follows where the PC's cursor is, shown or not.
  const PcScreen screen = pcScreen();
  const COORD origin = screenOrigin();
  SetConsoleCursorPosition(consoleOutput(),
                           {static_cast<SHORT>(origin.X + screen.cursorCol),
                            static_cast<SHORT>(origin.Y + screen.cursorRow)});
  restoreConsole();
  timeEndPeriod(1);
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
