// What the terminal host needs that differs from one Unix to another. Every
// other file of the host keeps to POSIX (scripts/test.sh's posix step builds
// them with POSIX's declarations alone); each system gives these in a file
// of its own, os_<system>.cpp, and the build links the one for its system.
#pragma once

#include <sys/stat.h>
#include <time.h>

#include <string>
#include <vector>

namespace terminalHost {

// --- Signals ----------------------------------------------------------------

// The system's signals beyond POSIX's own whose default action ends the
// process: the program ends by them as it does by SIGTERM.
std::vector<int> systemQuitSignals();

// --- Files ------------------------------------------------------------------

// When a file was last modified and when its status last changed, to the
// nanosecond where the system keeps them.
void fileChangeTimes(const struct stat& info, timespec& modified,
                     timespec& changed);

// --- Terminfo ---------------------------------------------------------------

// The system's own folders of terminfo entries, in the order its terminfo
// library looks in them, after TERMINFO, ~/.terminfo and TERMINFO_DIRS.
std::vector<std::string> systemTerminfoFolders();

// --- The watch on the wall clock ---------------------------------------------

// A descriptor that becomes readable when the wall clock is set (a step,
// not its steady run), to be polled beside the terminal; -1 where the system
// cannot tell.
int openClockWatch();
// After the watch became readable: whether the wall clock was set. The watch
// is then armed again for the next step; where it cannot be, it is closed
// and `watch` becomes -1, so that it does not stay readable.
bool takeClockSet(int& watch);

}  // namespace terminalHost
