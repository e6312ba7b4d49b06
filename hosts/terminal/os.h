// What the terminal host needs from its system beyond POSIX, one file a
// system (os_linux.cpp); every other file of the host keeps to POSIX.
#pragma once

namespace terminalHost {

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
