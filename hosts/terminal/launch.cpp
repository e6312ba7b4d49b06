#include "hosts/terminal/launch.h"

#include <errno.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "hosts/shared/placement.h"
#include "hosts/terminal/command_line.h"
#include "hosts/terminal/frames.h"
#include "hosts/terminal/input.h"
#include "hosts/terminal/locale_charset.h"
#include "hosts/terminal/signals.h"
#include "hosts/terminal/terminal_modes.h"
#include "hosts/terminal/timing.h"
#include "machine/emulated/emulated_machine.h"

extern char** environ;

namespace terminalHost {
namespace {

// A child that could not be started at all (the shells' convention).
constexpr int kExecFailedStatus = 127;

struct Launch {
  // Terminal row (0-based) where the cursor went after a launched command's
  // output reached the screen's last row; -1 when it did not.
  int afterCommandRow = -1;
};

Launch launch;

// Before a command: the screen as the program leaves it, the cursor
// visible at the hardware cursor, the settings as found.
void leaveTerminal() {
  if (!rawActive()) return;
  writeAll(leaveBytes(pcScreen()));
  leaveRaw();
}

// What a DOS error answers for a program that cannot be run, or 0.
uint8_t checkProgram(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return dosErrorOf(errno);
  if (S_ISDIR(info.st_mode) || access(path.c_str(), X_OK) != 0) {
    return kDosAccessDenied;
  }
  return kDosOk;
}

// Makes `group` the terminal's foreground process group. A process outside
// it is sent SIGTTOU for asking, so that is held back meanwhile.
void setForeground(pid_t group) {
  sigset_t ttou, old;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigprocmask(SIG_BLOCK, &ttou, &old);
  tcsetpgrp(STDIN_FILENO, group);
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

// Whether the program runs its commands as jobs on the terminal: it is the
// terminal's foreground process group, as a program started from a shell
// prompt is.
bool terminalIsOurs() { return tcgetpgrp(STDIN_FILENO) == getpgrp(); }

// Takes the terminal back from the command's group (or from a group that
// is gone), and only from it: when the shell has it (the program was
// stopped and put in the background) it stays the shell's.
void takeFromCommand(pid_t group) {
  const pid_t holder = tcgetpgrp(STDIN_FILENO);
  const bool gone = holder > 0 && kill(-holder, 0) != 0 && errno == ESRCH;
  if (holder == group || gone) setForeground(getpgrp());
}

// A program in the background (`bg` after a stop) hands the terminal to no
// one: it waits as a background job that needs the terminal does, stopped
// by SIGTTOU (sent to its group, as the terminal would), until `fg` gives
// it the terminal. True once the terminal is ours; false when a quit came,
// or when the stop was discarded (an orphaned group: no shell is left to
// continue it).
bool waitForForeground() {
  while (!terminalIsOurs()) {
    if (quitSignal() != 0) return false;
    forgetContinued();
    kill(0, SIGTTOU);  // delivered before kill returns
    if (!takeContinued()) return false;
  }
  return true;
}

// SIGINT from outside is ignored while the command runs, as a shell
// ignores it while a job runs; Ctrl+C typed goes to the command. Every
// other ending signal goes to the command's group (signals.cpp).
struct sigaction ignoreInterrupt() {
  struct sigaction held = {};
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &held);
  return held;
}

void restoreInterrupt(const struct sigaction& held) {
  sigaction(SIGINT, &held, nullptr);
}

// In the child: a process group of its own, the terminal's foreground when
// the program has the terminal, the signal defaults a shell gives a job,
// then the interpreter. A failed execve sends its errno down `report`.
[[noreturn]] void execCommand(std::vector<char*>& argv, int report,
                              bool foreground) {
  setpgid(0, 0);
  if (foreground) setForeground(getpid());
  // Ignored signals stay ignored across execve.
  for (int signal : {SIGINT, SIGQUIT, SIGPIPE, SIGTSTP, SIGTTOU, SIGTTIN}) {
    installHandler(signal, SIG_DFL, 0);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  execve(argv[0], argv.data(), environ);
  int error = errno;
  ssize_t ignored = write(report, &error, sizeof error);
  (void)ignored;
  _exit(kExecFailedStatus);
}

// Waits for a child that is going away anyway.
void reap(pid_t pid) {
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

// How often the launch looks whether the child has stopped while it has
// not yet reached execve.
constexpr int kLaunchLookMs = 10;

void stopWithCommand(pid_t pid, bool foreground);

// Waits for the child to reach execve (the report pipe closes) or to fail
// it (its errno comes down the pipe; returned, else 0). A stop typed while
// the child already has the terminal and has not yet run the interpreter
// is a stop of the job, as it is later: the program stops with it, so
// that the shell has the terminal back, and both go on with `fg`. The
// child's exit is only looked at here; it is reaped by the caller.
int waitForExec(pid_t pid, int report, bool foreground) {
  for (;;) {
    struct pollfd pipeEnd = {report, POLLIN, 0};
    const int ready = poll(&pipeEnd, 1, kLaunchLookMs);
    if (ready > 0) {
      int childError = 0;
      ssize_t n = 0;
      while ((n = read(report, &childError, sizeof childError)) < 0 &&
             errno == EINTR) {
      }
      // A whole errno: execve failed. Anything else: the pipe closed as
      // execve succeeded (or the child is gone).
      return n == static_cast<ssize_t>(sizeof childError) ? childError : 0;
    }
    siginfo_t state = {};
    if (waitid(P_PID, static_cast<id_t>(pid), &state,
               WSTOPPED | WEXITED | WNOHANG | WNOWAIT) != 0) {
      return 0;
    }
    if (state.si_pid == 0) continue;
    if (state.si_code != CLD_STOPPED) continue;  // its report is on the way
    int status = 0;
    if (waitpid(pid, &status, WUNTRACED | WNOHANG) == pid &&
        WIFSTOPPED(status)) {
      stopWithCommand(pid, foreground);
    }
  }
}

// Starts the command as a job of its own. Returns its pid, or -1 with the
// DOS error in `error` when it could not be started (no process, or an
// interpreter that cannot be executed).
pid_t startCommand(std::vector<std::string>& args, bool foreground,
                   uint8_t& error) {
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  int report[2];
  if (!openPipe(report, false)) {
    error = kDosNotEnoughMemory;
    return -1;
  }
  pid_t pid = fork();
  if (pid == 0) execCommand(argv, report[1], foreground);
  close(report[1]);
  if (pid < 0) {
    close(report[0]);
    error = kDosNotEnoughMemory;
    return -1;
  }
  // Both sides set the group, so that neither waits for the other.
  setpgid(pid, pid);
  setCommandGroup(pid);
  if (foreground) setForeground(pid);
  const int childError = waitForExec(pid, report[0], foreground);
  close(report[0]);
  if (childError != 0) {  // execve failed
    if (foreground) takeFromCommand(pid);
    reap(pid);
    setCommandGroup(0);
    error = dosErrorOf(childError);
    return -1;
  }
  return pid;
}

// The command was stopped (Ctrl+Z typed to it): the program stops with it,
// and continues it in the foreground when continued itself. The stop goes
// to the program's whole process group, as the terminal's own Ctrl+Z
// would: a shell without job control that started the program (`sh -c`, a
// script, a subshell) waits for it in that group, and only once the whole
// group is stopped does the interactive shell take the terminal back and
// say Stopped. Continued by `bg`, the program is in the background: the
// command waits with it, stopped, for the `fg` that gives them the terminal.
void stopWithCommand(pid_t pid, bool foreground) {
  if (foreground) takeFromCommand(pid);
  kill(0, SIGTSTP);  // the stop handler, here too: back when continued
  if (foreground && waitForForeground()) setForeground(pid);
  kill(-pid, SIGCONT);
}

// Waits until the command has ended. Its group keeps the terminal until
// then: the terminal is taken back before the command is reaped, while its
// group is still the one to take it from.
void waitForCommand(pid_t pid, bool foreground) {
  for (;;) {
    siginfo_t state = {};
    if (waitid(P_PID, static_cast<id_t>(pid), &state,
               WEXITED | WSTOPPED | WNOWAIT) != 0) {
      if (errno == EINTR) continue;
      break;
    }
    int status = 0;
    if (state.si_code == CLD_STOPPED) {
      if (waitpid(pid, &status, WUNTRACED | WNOHANG) == pid &&
          WIFSTOPPED(status)) {
        stopWithCommand(pid, foreground);
      }
      continue;
    }
    if (foreground) takeFromCommand(pid);
    reap(pid);
    break;
  }
  setCommandGroup(0);
}

// The terminal is ours again, or, in the background, once `fg` gives it.
void takeTerminalBack(bool foreground) {
  if (foreground) {
    takeFromCommand(0);  // a group that is gone
    waitForForeground();
  }
  enterRaw();
  forgetContinued();  // a stop during the command changes nothing now
}

// The terminal shows what the command printed now, which video memory does
// not know: nothing is repainted over it. The console's cursor is the
// terminal's. It is asked for only when nothing was typed during the
// command: keys typed then stay unread for whoever reads the terminal next,
// and the cursor stays where the command left it.
void placeCursorAfterCommand() {
  PcScreen screen = pcScreen();
  readTerminalSize();
  uint16_t termRow = 0, termCol = 0;
  std::string typed;
  const bool known = !inputWaiting() && queryCursor(termRow, termCol, typed);
  giveBack(typed);
  holdInput();
  // A terminal a row short may show the screen from its second row on.
  const int top = shownTop();
  const sharedHost::AfterCommand after = sharedHost::cursorAfterCommand(
      known, static_cast<uint16_t>(termRow + top), termCol, screen.rows,
      screen.cols, terminalRows() + top);
  if (after.lineEnd) {
    // The console ends a line left on the last row by scrolling its text
    // area, but video memory does not hold what the command printed: that
    // scroll would paint the old screen over it.
    writeAll("\r\n");
    launch.afterCommandRow = after.outputRow;
  }
  pcSetCursorFromHost(after.cursor.row, after.cursor.col);
  pcForgetTouched();
  forgetAfterCommand(known);
}

}  // namespace

uint8_t launchCommand(const uint8_t* program, const uint8_t* tail, bool utf8) {
  std::string path = unixProgram(reinterpret_cast<const char*>(program));
  uint8_t refused = checkProgram(path);
  if (refused != kDosOk) return refused;
  // The command reads the locale's text, as the keyboard typed it.
  CharsetWriter charset(utf8 ? nullptr : nl_langinfo(CODESET));
  std::vector<std::string> args =
      commandArguments(path, tail, [&](char32_t codePoint, std::string& out) {
        return utf8 ? sharedHost::writeUtf8(codePoint, out)
                    : charset.write(codePoint, out);
      });

  leaveTerminal();
  const struct sigaction held = ignoreInterrupt();
  const bool foreground = terminalIsOurs();
  uint8_t error = kDosOk;
  const pid_t pid = startCommand(args, foreground, error);
  if (pid > 0) waitForCommand(pid, foreground);
  restoreInterrupt(held);
  takeTerminalBack(foreground);
  if (pid < 0) {
    // Nothing ran: the screen is as the program left it.
    repaintAll();
    return error;
  }
  placeCursorAfterCommand();
  return kDosOk;
}

int commandOutputRow() { return launch.afterCommandRow; }

}  // namespace terminalHost
