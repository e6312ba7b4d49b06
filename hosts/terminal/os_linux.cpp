// Linux's answers to hosts/terminal/os.h.
#include <signal.h>

#include "hosts/terminal/os.h"

namespace terminalHost {

// --- Signals ----------------------------------------------------------------

std::vector<int> systemQuitSignals() {
  std::vector<int> signals = {SIGPWR, SIGSTKFLT};
  // The real-time signals: their number is the C library's, known at run
  // time.
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
    signals.push_back(signal);
  }
  return signals;
}

// --- Files ------------------------------------------------------------------

void fileChangeTimes(const struct stat& info, timespec& modified,
                     timespec& changed) {
  modified = info.st_mtim;
  changed = info.st_ctim;
}

// --- Terminfo ---------------------------------------------------------------

// ncurses as Debian and its kin build it: the local entries, the base
// system's, then the full database.
std::vector<std::string> systemTerminfoFolders() {
  return {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"};
}

}  // namespace terminalHost
