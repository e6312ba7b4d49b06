// The program's signal handlers and what they leave for the next poll: a
// quit from outside, a resize, a continue after a stop. Crashes restore the
// terminal in the handler itself.
#pragma once

#include <sys/types.h>

namespace terminalHost {

void installSignalHandlers();
// sigaction with an empty mask.
void installHandler(int signal, void (*handler)(int), int flags);

// Ends the process by `signal` itself, so that whoever waits for it sees
// how it ended.
[[noreturn]] void endBySignal(int signal);

// The terminating signal received, or 0.
int quitSignal();
// Whether the terminal was resized, or the program continued after a stop,
// since the last call.
bool takeResized();
bool takeContinued();
// A stop during a command changes nothing once the command is over.
void forgetContinued();

// While a command runs (its process group, 0 for none), a quit from outside
// goes to the command, and the program ends once the command has.
void setCommandGroup(pid_t group);

}  // namespace terminalHost
