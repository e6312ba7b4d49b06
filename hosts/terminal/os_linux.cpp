// Linux's answers to hosts/terminal/os.h.
#include <errno.h>
#include <signal.h>
#include <stdint.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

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

// --- The watch on the wall clock ---------------------------------------------

namespace {

// A timer on the wall clock, due a century from now, that the kernel
// cancels whenever the clock is set: its read then fails with ECANCELED.
// It never fires on its own, so it costs nothing between steps.
bool armClockWatch(int watch) {
  timespec now = {};
  clock_gettime(CLOCK_REALTIME, &now);
  itimerspec due = {};
  due.it_value.tv_sec = now.tv_sec + 100 * 366 * 86400L;
  return timerfd_settime(watch, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET,
                         &due, nullptr) == 0;
}

}  // namespace

int openClockWatch() {
  const int watch = timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
  if (watch < 0) return -1;
  if (!armClockWatch(watch)) {
    close(watch);
    return -1;
  }
  return watch;
}

bool takeClockSet(int& watch) {
  uint64_t expirations = 0;
  if (read(watch, &expirations, sizeof expirations) >= 0 ||
      errno != ECANCELED) {
    return false;
  }
  if (!armClockWatch(watch)) {
    close(watch);
    watch = -1;
  }
  return true;
}

}  // namespace terminalHost
