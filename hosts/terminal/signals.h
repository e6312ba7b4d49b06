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

// The read end of the signals' self-pipe, which a poll for the terminal
// watches too: it becomes readable when a signal leaves news (a quit, a
// resize, a continue), -1 when no pipe could be made.
int signalWakeFd();
// Empties the self-pipe; the news it woke for is taken at the next poll's
// turn, and a signal after this call wakes the poll after that.
void drainSignalWakes();

// A pipe whose ends close on exec, and with `nonBlocking` never block.
// False (and both ends -1) when none could be made.
bool openPipe(int ends[2], bool nonBlocking);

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
