#include "hosts/terminal/signals.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include "hosts/terminal/os.h"
#include "hosts/terminal/terminal_modes.h"

namespace terminalHost {
namespace {

// Written by the signal handlers, read at a poll.
struct Signals {
  volatile sig_atomic_t quitSignal = 0;  // a terminating signal received
  volatile sig_atomic_t resized = 0;     // SIGWINCH
  volatile sig_atomic_t continued = 0;   // SIGCONT after a stop
  volatile pid_t commandGroup = 0;       // a launched command's process group
};

Signals signals;

// The self-pipe: a handler that leaves news also writes a byte here, so
// that a poll for the terminal wakes for it, even when the signal came
// after the news was last looked at and before the poll began.
int wakePipe[2] = {-1, -1};

void wakePoll() {
  if (wakePipe[1] < 0) return;
  const int savedErrno = errno;
  const char byte = 0;
  // A full pipe already holds a wake.
  const ssize_t ignored = write(wakePipe[1], &byte, 1);
  (void)ignored;
  errno = savedErrno;
}

// A signal that ends the program from outside. While a command runs it goes
// to the command's whole process group, and the program ends once the
// command has; otherwise it is acted on at the next poll.
void onQuit(int signal) {
  pid_t group = signals.commandGroup;
  if (group > 0) {
    if (signal != SIGINT) kill(-group, signal);
  } else if (signals.quitSignal != 0) {
    // Asked twice and the program has not come back to look: end now.
    emergencyRestore();
    installHandler(signal, SIG_DFL, 0);
    raise(signal);  // delivered as this handler returns
  }
  signals.quitSignal = signal;
  wakePoll();
}

void onResize(int) {
  signals.resized = 1;
  wakePoll();
}

void onContinue(int) {
  signals.continued = 1;
  wakePoll();
}

// A stop from outside (Ctrl+Z is a key in raw mode): hand the terminal back
// in cooked mode while stopped; SIGCONT takes it again.
void onStop(int) {
  int savedErrno = errno;
  emergencyRestore();
  installHandler(SIGTSTP, SIG_DFL, 0);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  raise(SIGTSTP);
  installHandler(SIGTSTP, onStop, SA_RESTART);
  // In an orphaned process group the stop is discarded and SIGCONT never
  // comes: take the terminal again either way.
  signals.continued = 1;
  wakePoll();
  errno = savedErrno;
}

void onFatal(int signal) {
  emergencyRestore();
  // SA_RESETHAND made the default action current; raising again gives the
  // crash its usual end (core dump included) once this handler returns.
  raise(signal);
}

// Signals from outside whose default action ends the process: the program
// restores the terminal, puts the prompt below what it drew, and ends by
// the signal (a core dump included, for SIGQUIT, SIGXCPU and SIGXFSZ).
// SIGPIPE is one of them: the terminal is no pipe, so only a sender from
// outside raises it. The system's own (os.h) are added at run time.
constexpr int kQuitSignals[] = {SIGTERM, SIGHUP,  SIGINT,  SIGQUIT,   SIGPIPE,
                                SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
                                SIGIO,   SIGXCPU, SIGXFSZ};
// Crashes and their like: the terminal is restored in the handler itself.
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS,  SIGFPE, SIGILL,
                                 SIGABRT, SIGTRAP, SIGSYS};

}  // namespace

bool openPipe(int ends[2], bool nonBlocking) {
  if (pipe(ends) != 0) return false;
  for (int i = 0; i < 2; ++i) {
    const int flags = fcntl(ends[i], F_GETFL);
    if (fcntl(ends[i], F_SETFD, FD_CLOEXEC) != 0 ||
        (nonBlocking &&
         (flags < 0 || fcntl(ends[i], F_SETFL, flags | O_NONBLOCK) != 0))) {
      close(ends[0]);
      close(ends[1]);
      ends[0] = ends[1] = -1;
      return false;
    }
  }
  return true;
}

void installHandler(int signal, void (*handler)(int), int flags) {
  struct sigaction action = {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  sigaction(signal, &action, nullptr);
}

void installSignalHandlers() {
  // Without a pipe a signal still cuts a poll short (EINTR), unless it
  // comes just before the poll starts.
  if (wakePipe[0] < 0) openPipe(wakePipe, true);
  for (int signal : kQuitSignals) installHandler(signal, onQuit, SA_RESTART);
  for (int signal : systemQuitSignals()) {
    installHandler(signal, onQuit, SA_RESTART);
  }
  for (int signal : kFatalSignals) {
    installHandler(signal, onFatal,
                   static_cast<int>(SA_RESETHAND | SA_NODEFER));
  }
  installHandler(SIGWINCH, onResize, SA_RESTART);
  installHandler(SIGCONT, onContinue, SA_RESTART);
  installHandler(SIGTSTP, onStop, SA_RESTART);
}

[[noreturn]] void endBySignal(int signal) {
  installHandler(signal, SIG_DFL, 0);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  raise(signal);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  _exit(128 + signal);  // not reached: the signal's default action ends it
}

int signalWakeFd() { return wakePipe[0]; }

void drainSignalWakes() {
  if (wakePipe[0] < 0) return;
  char bytes[64];
  while (read(wakePipe[0], bytes, sizeof bytes) > 0) {
  }
}

int quitSignal() { return signals.quitSignal; }

bool takeResized() {
  if (signals.resized == 0) return false;
  signals.resized = 0;
  return true;
}

bool takeContinued() {
  if (signals.continued == 0) return false;
  signals.continued = 0;
  return true;
}

void forgetContinued() { signals.continued = 0; }

void setCommandGroup(pid_t group) { signals.commandGroup = group; }

}  // namespace terminalHost
