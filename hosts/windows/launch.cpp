#include "hosts/windows/launch.h"

#include <windows.h>

#include <string>

#include "hosts/shared/placement.h"
#include "hosts/windows/command_line.h"
#include "hosts/windows/console.h"
#include "hosts/windows/ending.h"
#include "hosts/windows/screen.h"
#include "machine/emulated/emulated_machine.h"

namespace windowsHost {
namespace {

// An inheritable copy of one of the console's handles: the command gets
// them as its standard handles, whatever the program's own are (wine
// hands a child of a pseudo console its parent's redirected ones).
HANDLE inheritable(HANDLE handle) {
  HANDLE copy = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy,
                       0, TRUE, DUPLICATE_SAME_ACCESS)) {
    return nullptr;
  }
  return copy;
}

// Waits for the command; the console closing ends the program meanwhile.
void waitForCommand(HANDLE process) {
  const HANDLE handles[2] = {process, controlEvent()};
  for (;;) {
    const DWORD woke = WaitForMultipleObjects(2, handles, FALSE, INFINITE);
    if (woke != WAIT_OBJECT_0 + 1) return;
    if (quitAsked()) quitFromOutside();
    takeBreaks();  // the command's, not ours
  }
}

// Where the program draws on the user's buffer (the console could not make
// one of its own), the console shows what the command printed now, which
// video memory does not know: that is the screen's ground, and the
// console's cursor is the PC's.
void placeCursorAfterCommand() {
  const PcScreen screen = pcScreen();
  followWindow();
  const COORD cursor = consoleCursor();
  const bool known = cursor.X >= 0 && cursor.Y >= 0;
  const sharedHost::AfterCommand after =
      sharedHost::cursorAfterCommand(known, static_cast<uint16_t>(cursor.Y + 1),
                                     static_cast<uint16_t>(cursor.X + 1),
                                     screen.rows, screen.cols, windowRows());
  if (after.lineEnd) {
    // The console ends a line left on the last row by scrolling its text
    // area, but video memory does not hold what the command printed: that
    // scroll happens on the console instead.
    DWORD written = 0;
    WriteConsoleW(consoleOutput(), L"\r\n", 2, &written, nullptr);
    followWindow();
  }
  pcSetCursorFromHost(after.cursor.row, after.cursor.col);
  pcForgetTouched();
  takeConsoleScreen();
}

// The system's folder (System32), where its cmd.exe is.
std::wstring systemFolder() {
  wchar_t folder[MAX_PATH];
  const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
  return length == 0 || length >= MAX_PATH ? std::wstring()
                                           : std::wstring(folder, length);
}

}  // namespace

uint8_t launchCommand(const uint8_t* program, const uint8_t* tail) {
  CommandLine command;
  if (!commandLineFor(reinterpret_cast<const char*>(program), tail,
                      systemFolder(), command)) {
    return kDosInvalidFunction;
  }
  HANDLE input = inheritable(consoleInput());
  HANDLE output = inheritable(userOutput());
  if (input == nullptr || output == nullptr) {
    if (input != nullptr) CloseHandle(input);
    if (output != nullptr) CloseHandle(output);
    return kDosNotEnoughMemory;
  }
  showLastFrame();
  giveInputBack();
  // The command runs on the user's buffer, its output below what the user
  // had, and it stays there: the program's screen comes back only if the
  // program asks for a key again.
  showUserScreen();
  setCommandRunning(true);

  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = output;
  startup.hStdError = output;
  PROCESS_INFORMATION process = {};
  const BOOL started =
      CreateProcessW(command.program.c_str(), command.line.data(), nullptr,
                     nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
  const DWORD error = started ? ERROR_SUCCESS : GetLastError();
  if (started) {
    CloseHandle(process.hThread);
    waitForCommand(process.hProcess);
    CloseHandle(process.hProcess);
  }
  CloseHandle(input);
  CloseHandle(output);
  setCommandRunning(false);
  takeInput();
  if (!started) {
    // Nothing ran: the screen is as the program left it.
    showProgramScreen();
    repaintAll();
    return dosErrorOfWin32(error);
  }
  if (!ownScreen()) {
    placeCursorAfterCommand();
  } else {
    noteCommandRan();
  }
  return kDosOk;
}

}  // namespace windowsHost
