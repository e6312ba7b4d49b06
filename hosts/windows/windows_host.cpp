// Everything the machine asks its host (host.h), each answered by the part
// of the Windows host whose job it is:
//
//   console.cpp   the console's handles, its state as found, the program's
//                 own screen buffer, the input mode, the colours, the
//                 window and the control events
//   clock.cpp     ticks since power-on, the time of day and the date
//   input.cpp     the input records and the wait
//   (here)        the console's part of the wake every host shares
//                 (hosts/shared/wake.h)
//   screen.cpp    video memory to console cells, frames, blink, the bell
//   launch.cpp    a command through cmd.exe, and after it
//   ending.cpp    the ways out, and what the program says on them
//
// The parts that need no console: cells.cpp (cells to CHAR_INFO), keys.cpp
// (key records to PC keys) and command_line.cpp.

#include "hosts/windows/windows_host.h"

#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "hosts/shared/adapter_presets.h"
#include "hosts/shared/pacing.h"
#include "hosts/shared/placement.h"
#include "hosts/shared/wake.h"
#include "hosts/windows/clock.h"
#include "hosts/windows/command_line.h"
#include "hosts/windows/console.h"
#include "hosts/windows/ending.h"
#include "hosts/windows/input.h"
#include "hosts/windows/launch.h"
#include "hosts/windows/screen.h"
#include "machine/emulated/host.h"
#include "machine/machine.h"

using namespace windowsHost;

namespace {

struct Start {
  uint8_t tail[kMaxTail] = {};
  uint8_t tailLength = 0;
  // The environment as DOS entries, and the list the machine reads.
  std::vector<std::string> environment;
  std::vector<const char*> entries;
};

Start start;

void keepEnvironment() {
  wchar_t* block = GetEnvironmentStringsW();
  start.environment = dosEnvironment(block);
  if (block != nullptr) FreeEnvironmentStringsW(block);
  start.entries.clear();
  for (const std::string& entry : start.environment) {
    start.entries.push_back(entry.c_str());
  }
  start.entries.push_back(nullptr);
}

// A colour console is a VGA where it can show 43 rows and an MCGA, which
// has no 43-row mode, where it cannot; NO_COLOR makes it a monochrome one.
sharedHost::AdapterKind adapterForConsole() {
  const char* noColour = getenv("NO_COLOR");
  if (noColour != nullptr && *noColour != 0)
    return sharedHost::AdapterKind::kMda;
  return canShow43Rows() ? sharedHost::AdapterKind::kVga
                         : sharedHost::AdapterKind::kMcga;
}

// The console's part of the wake every host shares (hosts/shared/wake.h):
// its control events, its key records, its frames and its wait.
class ConsoleWake final : public sharedHost::WakeHost {
 public:
  int64_t monotonicNanos() override { return windowsHost::monotonicNanos(); }
  // The console is closing, or the user logging off: the program ends.
  void takeEvents() override {
    if (quitAsked()) quitFromOutside();
  }
  void queueKeys() override { takeRecords(); }
  void keyTaken(uint16_t key) override { noteKeyTaken(key); }
  int64_t showFrame() override { return windowsHost::showFrame(true); }
  void ringPendingBell() override { windowsHost::ringPendingBell(); }
  // Frames paced, or the clock's turn to the time waited for next: a wait
  // to the millisecond. Otherwise the system's coarser period, which costs
  // nothing while the program waits for its next tick.
  bool waitForInput(int64_t timeoutNs) override {
    if (timeoutNs > 0) {
      holdFineTimer(framePending() || nanosToClockTurnThatMatters() >= 0);
    }
    readInput(timeoutNs);
    return true;
  }
  // The blinking cells' turn.
  int64_t nanosToHostNews() override { return nanosToBlink(); }
  int64_t nanosToClockTurn() override { return nanosToClockTurnThatMatters(); }
};

ConsoleWake consoleWake;

// Frames are shown while the program waits, not in the middle of its work
// (a refresh polls the status port as it copies).
void poll(uint16_t waitMs) {
  sharedHost::wake(consoleWake, {waitMs, false,
                                 waitMs > 0 ? sharedHost::Pace::kLater
                                            : sharedHost::Pace::kNone});
}

}  // namespace

bool windowsStart(const char* tail) {
  const size_t length = tail == nullptr ? 0 : strlen(tail);
  start.tailLength = static_cast<uint8_t>(std::min<size_t>(length, kMaxTail));
  if (start.tailLength > 0) memcpy(start.tail, tail, start.tailLength);
  if (!openConsole()) return false;
  keepEnvironment();
  takeInput();
  setPcColours();
  startClock();
  return true;
}

void hostPowerOn(HostSetup& setup) {
  startClock();
  static_cast<AdapterAnswers&>(setup) =
      sharedHost::adapterPreset(adapterForConsole());
  const COORD cursor = consoleCursor();
  const sharedHost::CellPosition position = sharedHost::startCursor(
      cursor.X >= 0 && cursor.Y >= 0, static_cast<uint16_t>(cursor.Y + 1),
      static_cast<uint16_t>(cursor.X + 1), kStandardRows, kScreenCols);
  setup.cursorRow = position.row;
  setup.cursorCol = position.col;
  setup.freeParagraphs = 0xFFFF;  // the machine gives what fits below A000h
  memcpy(setup.tail, start.tail, start.tailLength);
  setup.tailLength = start.tailLength;
  setup.environment = start.entries.data();
  takeConsoleScreen();
}

void hostPoll(uint16_t waitMs) { poll(waitMs); }

// A key typed is whole as it comes: there is nothing to wait for. A program
// that asks for keys after a command shows its screen again.
void hostPollKeyboard(uint16_t waitMs) {
  showProgramScreen();
  poll(waitMs);
}

void hostTimeOfDay(uint8_t& hours, uint8_t& minutes, uint8_t& seconds,
                   uint8_t& hundredths) {
  localTimeOfDay(hours, minutes, seconds, hundredths);
}

void hostDate(uint16_t& year, uint8_t& month, uint8_t& day) {
  localDate(year, month, day);
}

// As on the terminal: refreshes are paced so that the animations can be
// seen, and while a line is typed each echo goes at once.
void hostShow() {
  sharedHost::wake(consoleWake, {0, false,
                                 sharedHost::cursorVisible(pcScreen())
                                     ? sharedHost::Pace::kLater
                                     : sharedHost::Pace::kWait});
}

void hostModeSet(uint8_t rows) {
  if (rows > kStandardRows) growWindowTo(rows);
  noteModeSet(rows);
}

void hostBell() { ringBell(); }

uint8_t hostExec(const uint8_t* program, const uint8_t* tail) {
  holdFineTimer(false);  // the command's own, as the system has it
  return launchCommand(program, tail);
}

void hostExit(uint8_t status) { exitProgram(status); }
