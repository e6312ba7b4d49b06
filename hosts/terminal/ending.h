// The ways out of the terminal: for a launched command, at the program's
// exit and at a quit from outside. Each leaves the terminal as found, and
// the shell's prompt on a line below what the program drew.
#pragma once

#include <stdint.h>

namespace terminalHost {

// Before a command: the screen as the program leaves it, the cursor
// visible at the hardware cursor, the settings as found.
void leaveTerminal();

// Ends the process with `status` (the program's exit).
[[noreturn]] void exitProgram(uint8_t status);

// Ends the process by `signal` (a quit from outside, seen at a poll).
[[noreturn]] void quitOnSignal(int signal);

}  // namespace terminalHost
