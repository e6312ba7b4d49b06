// The ways out of the program: its exit and a quit from outside. Each
// leaves the terminal as found, and the shell's prompt on a line below what
// the program drew (and below a command's output).
#pragma once

#include <stdint.h>

namespace terminalHost {

// Ends the process with `status` (the program's exit).
[[noreturn]] void exitProgram(uint8_t status);

// Ends the process by `signal` (a quit from outside, seen at a poll).
[[noreturn]] void quitOnSignal(int signal);

}  // namespace terminalHost
