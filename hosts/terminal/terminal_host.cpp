// The user's terminal as the PC's screen, keyboard and clock, and the
// launching of commands on it. Everything the machine asks its host
// (host.h) is answered here; start-up (terminalStart) is main's.

#include "hosts/terminal/terminal_host.h"

#include <errno.h>
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "hosts/adapter_presets.h"
#include "machine/emulated/host.h"
#include "machine/machine.h"
#include "hosts/terminal/cp437.h"
#include "hosts/terminal/key_decoder.h"
#include "hosts/terminal/render.h"

// terminfo comes last: its capability macros (lines, columns, bell, ...)
// would otherwise clash with ordinary names above.
#include <curses.h>
#include <term.h>

extern char** environ;

namespace {

// The PC screen is 80 × 25; a smaller terminal cannot show it.
constexpr int kMinCols = 80;
constexpr int kMinRows = 25;
// Rows the terminal needs for the 43-row mode, and so for a VGA.
constexpr int kVgaRows = 43;
constexpr uint8_t kStartRows = 25;
constexpr int64_t kNanosPerSecond = 1000000000;
constexpr int64_t kNanosPerMilli = 1000000;
// At most 70 frames a second, so the animations are seen as on a PC.
constexpr int64_t kFrameIntervalNs = kNanosPerSecond / 70;
// How long a terminal gets to answer a cursor position request.
constexpr int64_t kCursorReportTimeoutNs = 200 * kNanosPerMilli;
// Bytes read from the terminal at a time.
constexpr size_t kReadChunk = 4096;
// Room for the precomputed bytes a fatal signal writes (sgr0, Se, cnorm).
constexpr size_t kRestoreCapacity = 256;
// A child that could not be started at all (the shells' convention).
constexpr int kExecFailedStatus = 127;
// Bit 5 of the cursor shape's start line switches the cursor off.
constexpr uint16_t kCursorOffBit = 0x2000;
// The background bits of a cell (attribute bits 4-6).
constexpr uint16_t kBackgroundBits = 0x7000;
// The DOS name of the command interpreter when COMSPEC is unset.
constexpr const char* kDosShell = "\\COMMAND.COM";
constexpr const char* kUnixShell = "/bin/sh";
// A test for a key waits for undecided bytes at most this many times (each
// new byte of a sequence starts the decoder's timeout again).
constexpr int kUndecidedKeyRounds = KeyDecoder::kMaxSequence + 1;

// F1..F10 have consecutive scan codes.
constexpr uint16_t functionKey(int number) {
  return static_cast<uint16_t>(kKeyF1 + ((number - 1) << 8));
}
static_assert(functionKey(10) == kKeyF10, "F10 follows F1..F9");

// Terminfo key strings and the PC key each one is: a key and the modifiers
// held with it.
struct TerminfoKey {
  const char* name;
  uint16_t key;
  uint8_t modifiers;
};
constexpr TerminfoKey kTerminfoKeys[] = {
    {"kcuu1", kKeyUp, 0},
    {"kcud1", kKeyDown, 0},
    {"kcub1", kKeyLeft, 0},
    {"kcuf1", kKeyRight, 0},
    {"khome", kKeyHome, 0},
    {"kend", kKeyEnd, 0},
    {"kich1", kKeyIns, 0},
    {"kdch1", kKeyDel, 0},
    {"kpp", kKeyPgUp, 0},
    {"knp", kKeyPgDn, 0},
    {"kcbt", kKeyShiftTab, 0},
    {"kf1", functionKey(1), 0},
    {"kf2", functionKey(2), 0},
    {"kf3", functionKey(3), 0},
    {"kf4", functionKey(4), 0},
    {"kf5", functionKey(5), 0},
    {"kf6", functionKey(6), 0},
    {"kf7", functionKey(7), 0},
    {"kf8", functionKey(8), 0},
    {"kf9", functionKey(9), 0},
    {"kf10", kKeyF10, 0},
    {"kf11", kKeyF11, 0},
    {"kf12", kKeyF12, 0},
    // Shifted editing keys are the plain ones on a PC.
    {"kLFT", kKeyLeft, kModShift},
    {"kRIT", kKeyRight, kModShift},
    {"kHOM", kKeyHome, kModShift},
    {"kEND", kKeyEnd, kModShift},
    {"kIC", kKeyIns, kModShift},
    {"kDC", kKeyDel, kModShift},
    {"kPRV", kKeyPgUp, kModShift},
    {"kNXT", kKeyPgDn, kModShift},
    // ncurses' extended names for the Ctrl variants.
    {"kLFT5", kKeyLeft, kModCtrl},
    {"kRIT5", kKeyRight, kModCtrl},
    {"kEND5", kKeyEnd, kModCtrl},
    {"kNXT5", kKeyPgDn, kModCtrl},
    {"kHOM5", kKeyHome, kModCtrl},
    {"kPRV5", kKeyPgUp, kModCtrl},
};

// The host's one state record.
struct TerminalHost {
  bool started = false;          // terminalStart succeeded
  struct termios original = {};  // the terminal as found; put back on exit
  struct termios raw = {};       // ours: no echo, no line editing, no ISIG
  int termRows = 0;              // the terminal's size
  int termCols = 0;
  bool color = false;  // colours offered and NO_COLOR unset
  bool utf8 = true;    // the locale's character set is UTF-8
  std::unique_ptr<ScreenRenderer> renderer;
  KeyDecoder decoder;
  std::string bellBytes;    // terminfo bel
  std::string cursorQuery;  // terminfo u7

  timespec powerOnTime = {};    // CLOCK_MONOTONIC at hostPowerOn
  uint64_t ticksDelivered = 0;  // timer ticks reported since power-on

  bool framePending = false;      // the screen changed and is not shown yet
  std::string modeClear;          // a mode set's clearing, sent with the frame
  bool framed = false;            // a frame was written (lastFrame is valid)
  timespec lastFrame = {};        // when the last frame was written
  uint8_t modeRows = kStartRows;  // rows of the current video mode

  bool bellPending = false;  // the BIOS rang and the terminal has not yet
  bool belled = false;       // the terminal's bell has rung (lastBell valid)
  timespec lastBell = {};

  bool hungUp = false;  // the terminal's input has gone away

  uint8_t tail[kMaxTail] = {};  // command tail from main
  uint8_t tailLength = 0;

  // Terminal row (0-based) where the cursor went after a launched command's
  // output reached the screen's last row; -1 when it did not.
  int afterCommandRow = -1;
  // After a command, input stays unread until the program waits or looks
  // for a key: what is typed then belongs to whoever reads the terminal
  // next.
  bool inputHeld = false;
  // Keys were typed while the command ran, so its cursor was not asked for:
  // the terminal's cursor stays where the command left it until the program
  // draws again.
  bool cursorUnknown = false;
  // Bytes read around a cursor report that could not be given back to the
  // terminal; they are the program's next input.
  std::string unread;

  // Written by signal handlers.
  volatile sig_atomic_t rawActive = 0;   // our termios is in force
  volatile sig_atomic_t quitSignal = 0;  // a terminating signal received
  volatile sig_atomic_t resized = 0;     // SIGWINCH
  volatile sig_atomic_t continued = 0;   // SIGCONT after a stop
  volatile pid_t commandGroup = 0;       // a launched command's process group

  // What a fatal signal writes: attributes and cursor style reset, cursor
  // shown. Precomputed, as a handler may not build strings.
  char restore[kRestoreCapacity] = {};
  size_t restoreLength = 0;
};

TerminalHost host;

// --- Time -------------------------------------------------------------------

timespec monotonicNow() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now;
}

int64_t nanosBetween(const timespec& from, const timespec& to) {
  return (static_cast<int64_t>(to.tv_sec) - from.tv_sec) * kNanosPerSecond +
         (to.tv_nsec - from.tv_nsec);
}

timespec timespecOf(int64_t nanos) {
  return {static_cast<time_t>(nanos / kNanosPerSecond),
          static_cast<long>(nanos % kNanosPerSecond)};
}

// Milliseconds since power-on for the key decoder; wraps after 49 days,
// which the decoder allows for.
uint32_t decoderNow() {
  return static_cast<uint32_t>(nanosBetween(host.powerOnTime, monotonicNow()) /
                               kNanosPerMilli);
}

// Nanoseconds until the decoder acts on bytes it holds; -1 when it holds
// none.
int64_t nanosToDecoderDeadline() {
  uint32_t deadline = 0;
  if (!host.decoder.deadline(deadline)) return -1;
  int64_t leftMs = static_cast<int32_t>(deadline - decoderNow());
  return std::max<int64_t>(leftMs, 0) * kNanosPerMilli;
}

// The rounded time of day ("HH:MM:SS") changes only at a half second of the
// clock: nanoseconds to the next one.
int64_t nanosToNextHalfSecond() {
  constexpr int64_t kHalfSecondNs = kNanosPerSecond / 2;
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return kHalfSecondNs - now.tv_nsec % kHalfSecondNs;
}

// PIT input cycles to nanoseconds, split so that nothing overflows.
int64_t nanosOfCycles(uint64_t cycles) {
  return static_cast<int64_t>(cycles / kPitHz) * kNanosPerSecond +
         static_cast<int64_t>((cycles % kPitHz) * kNanosPerSecond / kPitHz);
}

// Nanoseconds until the next timer tick is due.
int64_t nanosToNextTick() {
  const int64_t due = nanosOfCycles((host.ticksDelivered + 1) * kPitDivisor) + 1;
  return std::max<int64_t>(due - nanosBetween(host.powerOnTime, monotonicNow()), 0);
}

// Hands the machine the timer ticks that have come since the last call.
bool deliverElapsedTicks() {
  int64_t elapsed = nanosBetween(host.powerOnTime, monotonicNow());
  if (elapsed < 0) return false;
  int64_t seconds = elapsed / kNanosPerSecond;
  int64_t nanos = elapsed % kNanosPerSecond;
  uint64_t cycles = static_cast<uint64_t>(seconds) * kPitHz +
                    static_cast<uint64_t>(nanos) * kPitHz / kNanosPerSecond;
  uint64_t ticks = cycles / kPitDivisor;
  if (ticks <= host.ticksDelivered) return false;
  uint64_t fresh = ticks - host.ticksDelivered;
  host.ticksDelivered = ticks;
  while (fresh > 0) {
    uint32_t chunk =
        static_cast<uint32_t>(std::min<uint64_t>(fresh, 0xFFFFFFFF));
    pcTimerTicks(chunk);
    fresh -= chunk;
  }
  return true;
}

void localNow(timeval& tv, struct tm& local) {
  gettimeofday(&tv, nullptr);
  time_t seconds = tv.tv_sec;
  localtime_r(&seconds, &local);
}

// --- Writing and the terminal's modes ---------------------------------------

void writeAll(const char* bytes, size_t length) {
  while (length > 0) {
    ssize_t n = write(STDOUT_FILENO, bytes, length);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;  // a terminal that is gone takes nothing more
    }
    bytes += n;
    length -= static_cast<size_t>(n);
  }
}

void writeAll(const std::string& bytes) {
  writeAll(bytes.data(), bytes.size());
}

void enterRaw() {
  if (tcsetattr(STDIN_FILENO, TCSADRAIN, &host.raw) == 0) host.rawActive = 1;
}

void leaveRaw() {
  tcsetattr(STDIN_FILENO, TCSADRAIN, &host.original);
  host.rawActive = 0;
}

// Async-signal-safe: what every abnormal way out does.
void emergencyRestore() {
  if (host.rawActive == 0) return;
  ssize_t ignored = write(STDOUT_FILENO, host.restore, host.restoreLength);
  (void)ignored;
  tcsetattr(STDIN_FILENO, TCSANOW, &host.original);
  host.rawActive = 0;
}

// The normal way out: the screen as the program leaves it, the cursor
// visible at the hardware cursor, cooked mode.
void leaveTerminal() {
  if (host.rawActive == 0) return;
  if (host.renderer) writeAll(host.renderer->leave(pcScreen()));
  leaveRaw();
}

void restoreAtExit() { emergencyRestore(); }

// --- Signals ----------------------------------------------------------------

void installHandler(int signal, void (*handler)(int), int flags) {
  struct sigaction action = {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  sigaction(signal, &action, nullptr);
}

// Ends the process by `signal` itself, so that whoever waits for it sees
// how it ended.
[[noreturn]] void endBySignal(int signal) {
  installHandler(signal, SIG_DFL, 0);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  raise(signal);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  _exit(128 + signal);  // not reached: the signal's default action ends it
}

// A signal that ends the program from outside. While a command runs it goes
// to the command's whole process group, and the program ends once the
// command has; otherwise it is acted on at the next poll.
void onQuit(int signal) {
  pid_t group = host.commandGroup;
  if (group > 0) {
    if (signal != SIGINT) kill(-group, signal);
  } else if (host.quitSignal != 0) {
    // Asked twice and the program has not come back to look: end now.
    emergencyRestore();
    installHandler(signal, SIG_DFL, 0);
    raise(signal);  // delivered as this handler returns
  }
  host.quitSignal = signal;
}

void onResize(int) { host.resized = 1; }

void onContinue(int) { host.continued = 1; }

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
  host.continued = 1;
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
// the signal (a core dump included, for SIGXCPU and SIGXFSZ). The real-time
// signals are added at run time.
constexpr int kQuitSignals[] = {SIGTERM, SIGHUP,  SIGINT,    SIGUSR1,
                                SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
                                SIGPWR,  SIGIO,   SIGSTKFLT, SIGXCPU,
                                SIGXFSZ};
// Crashes and their like: the terminal is restored in the handler itself.
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,
                                 SIGABRT, SIGQUIT, SIGTRAP, SIGSYS};

void installSignalHandlers() {
  for (int signal : kQuitSignals) installHandler(signal, onQuit, SA_RESTART);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
    installHandler(signal, onQuit, SA_RESTART);
  }
  for (int signal : kFatalSignals) {
    installHandler(signal, onFatal,
                   static_cast<int>(SA_RESETHAND | SA_NODEFER));
  }
  installHandler(SIGWINCH, onResize, SA_RESTART);
  installHandler(SIGCONT, onContinue, SA_RESTART);
  installHandler(SIGTSTP, onStop, SA_RESTART);
  installHandler(SIGPIPE, SIG_IGN, 0);
}

// --- Screen -----------------------------------------------------------------

void readTerminalSize(int& rows, int& cols) {
  struct winsize size = {};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 &&
      size.ws_col > 0) {
    rows = size.ws_row;
    cols = size.ws_col;
    return;
  }
  rows = std::max(tigetnum("lines"), 0);
  cols = std::max(tigetnum("cols"), 0);
}

// Nanoseconds until the next frame may be written.
int64_t frameWait() {
  if (!host.framed) return 0;
  int64_t since = nanosBetween(host.lastFrame, monotonicNow());
  return since >= kFrameIntervalNs ? 0 : kFrameIntervalNs - since;
}

// The bell rings at most once a frame: a bell that comes sooner rings at
// the next look after the frame interval, together with any others that
// came meanwhile.
void ringPendingBell() {
  if (!host.bellPending) return;
  if (host.rawActive == 0) {
    host.bellPending = false;
    return;
  }
  timespec now = monotonicNow();
  if (host.belled && nanosBetween(host.lastBell, now) < kFrameIntervalNs) {
    return;
  }
  writeAll(host.bellBytes);
  host.lastBell = now;
  host.belled = true;
  host.bellPending = false;
}

// True when the program has drawn since a command whose cursor is not
// known: a written cell, or a mode set's clearing.
bool drewSinceCommand() {
  if (!host.modeClear.empty()) return true;
  PcScreen screen = pcScreen();
  const int cells = screen.rows * screen.cols;
  for (int i = 0; i < cells; ++i) {
    if (screen.touched[i] != 0) return true;
  }
  return false;
}

// --- Keyboard ---------------------------------------------------------------

// Hands decoded keys to the BIOS; keys it has no room for stay queued.
bool deliverKeys() {
  bool any = false;
  uint16_t key = 0;
  while (host.decoder.peek(key) && pcKeyDown(key)) {
    host.decoder.pop();
    any = true;
  }
  return any;
}

void feedDecoder(const uint8_t* bytes, size_t count) {
  if (count > 0) {
    host.decoder.feed(bytes, static_cast<uint32_t>(count), decoderNow());
  }
  // A typed character the screen cannot show as itself is not typed: the
  // bell says so, as for a key without a function.
  if (host.decoder.takeRefused() > 0) hostBell();
}

// Sleeps, ignoring the terminal (its input is held, or gone).
void sleepFor(int64_t nanos) {
  if (nanos <= 0) return;
  timespec pause = timespecOf(nanos);
  while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
  }
}

// Waits at most `timeoutNs` for the terminal to send something and feeds
// what it sent to the decoder. While input is held it only sleeps. False
// when the terminal has hung up.
bool readInput(int64_t timeoutNs) {
  timeoutNs = std::max<int64_t>(timeoutNs, 0);
  if (host.inputHeld || host.hungUp) {
    sleepFor(timeoutNs);
    return !host.hungUp;
  }
  if (!host.unread.empty()) {
    // Bytes that came around a cursor report and could not go back.
    std::string bytes = std::move(host.unread);
    host.unread.clear();
    feedDecoder(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    timeoutNs = 0;
  }
  uint16_t room = host.decoder.room();
  struct pollfd input = {STDIN_FILENO,
                         static_cast<short>(room > 0 ? POLLIN : 0), 0};
  timespec timeout = timespecOf(timeoutNs);
  int ready = ppoll(&input, 1, &timeout, nullptr);
  if (ready <= 0) return true;  // timeout or a signal: nothing to read
  if ((input.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
    host.hungUp = true;
    return false;
  }
  if ((input.revents & POLLIN) == 0) return true;
  uint8_t buffer[kReadChunk];
  ssize_t n = read(STDIN_FILENO, buffer, std::min<size_t>(room, kReadChunk));
  if (n < 0) return errno == EINTR || errno == EAGAIN;
  if (n == 0) {  // readable yet empty: end of file
    host.hungUp = true;
    return false;
  }
  feedDecoder(buffer, static_cast<size_t>(n));
  return true;
}

// What came in reaches the machine: keys the decoder has decided, and the
// timer ticks due.
bool takeNews() {
  host.decoder.expire(decoderNow());
  bool news = deliverKeys();
  return deliverElapsedTicks() || news;
}

// A test for a key sees every key typed before it: bytes that may still be
// one key or another (an Esc that may begin a sequence) are waited for
// until the decoder can tell.
void waitForUndecidedKey() {
  for (int round = 0; round < kUndecidedKeyRounds; ++round) {
    if (host.decoder.queued() > 0) return;
    int64_t left = nanosToDecoderDeadline();
    if (left < 0) return;
    if (left > 0 && !readInput(left)) return;
    host.decoder.expire(decoderNow());
  }
}

// Gives bytes back to the terminal's input, as if typed again, for whoever
// reads it next. What cannot go back stays the program's own next input.
void giveBack(const std::string& bytes) {
  size_t given = 0;
  while (given < bytes.size() &&
         ioctl(STDIN_FILENO, TIOCSTI, bytes.data() + given) == 0) {
    ++given;
  }
  host.unread.append(bytes, given, std::string::npos);
}

// Asks the terminal where its cursor is (1-based answer). The answer is read
// a byte at a time, so that nothing typed after it is taken; bytes typed
// before it are returned in `around`.
bool queryCursor(uint16_t& row, uint16_t& col, std::string& around) {
  if (host.cursorQuery.empty() || host.rawActive == 0) return false;
  writeAll(host.cursorQuery);
  std::string got;
  timespec start = monotonicNow();
  for (;;) {
    int64_t left = kCursorReportTimeoutNs - nanosBetween(start, monotonicNow());
    if (left <= 0) break;
    struct pollfd input = {STDIN_FILENO, POLLIN, 0};
    timespec timeout = timespecOf(left);
    int ready = ppoll(&input, 1, &timeout, nullptr);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || (input.revents & POLLIN) == 0) break;
    char byte = 0;
    if (read(STDIN_FILENO, &byte, 1) != 1) break;
    got += byte;
    uint32_t from = 0, to = 0;
    if (findCursorReport(reinterpret_cast<const uint8_t*>(got.data()),
                         static_cast<uint32_t>(got.size()), row, col, from,
                         to)) {
      around = got.substr(0, from);
      return true;
    }
  }
  around = got;
  return false;
}

// The cursor as the terminal has it, on a screen of rows × cols; the last
// row when the terminal does not say. Bytes typed before the answer are
// the program's first keys.
void cursorFromTerminal(uint8_t rows, uint8_t cols, uint8_t& row,
                        uint8_t& col) {
  uint16_t r = 0, c = 0;
  std::string typed;
  const bool known = queryCursor(r, c, typed);
  feedDecoder(reinterpret_cast<const uint8_t*>(typed.data()), typed.size());
  if (!known) {
    row = static_cast<uint8_t>(rows - 1);
    col = 0;
    return;
  }
  row = static_cast<uint8_t>(std::clamp<int>(r - 1, 0, rows - 1));
  col = static_cast<uint8_t>(std::clamp<int>(c - 1, 0, cols - 1));
}

// True when keys typed on the terminal wait to be read.
bool inputWaiting() {
  int waiting = 0;
  return ioctl(STDIN_FILENO, FIONREAD, &waiting) == 0 && waiting > 0;
}

// --- Frames -----------------------------------------------------------------

// Waits out the frame interval; the terminal's input is read meanwhile, so
// that keys typed during an animation reach the machine with it.
void waitForFrameSlot() {
  for (int64_t wait = frameWait(); wait > 0; wait = frameWait()) {
    if (!readInput(wait)) sleepFor(frameWait());
  }
}

// Writes pending screen changes as one frame. With `pace`, first waits
// what is left of the frame interval; without, a frame that comes too soon
// stays pending.
void showFrame(bool pace) {
  if (pcTakeScreenChanged()) host.framePending = true;
  ringPendingBell();
  if (!host.framePending || !host.renderer || host.rawActive == 0) return;
  if (host.cursorUnknown) {
    // Nothing drawn since the command: the cursor stays where it left it.
    if (!drewSinceCommand()) {
      host.framePending = false;
      return;
    }
    host.cursorUnknown = false;
  }
  if (frameWait() > 0) {
    if (!pace) return;
    waitForFrameSlot();
  }
  std::string frame = std::move(host.modeClear);
  host.modeClear.clear();
  frame += host.renderer->render(pcScreen());
  host.framePending = false;
  if (frame.empty()) return;
  writeAll(frame);
  host.lastFrame = monotonicNow();
  host.framed = true;
}

void repaintAll() {
  if (!host.renderer) return;
  host.renderer->setTerminalSize(host.termRows, host.termCols);
  host.renderer->forget();
  host.framePending = true;
}

// --- Signals seen at a poll -------------------------------------------------

// On a terminal taller than the screen a command's output may end below
// the screen's last row; the prompt then follows that output, not the
// console cursor above it. `screen`'s cursor is where the prompt's line
// end starts from.
PcScreen belowCommandOutput(PcScreen screen) {
  const int above = std::min(host.afterCommandRow - 1, 255);
  if (above > screen.cursorRow) {
    screen.cursorRow = static_cast<uint8_t>(above);
    screen.cursorCol = 0;
  }
  return screen;
}

// True when a cell the program wrote shows something: a glyph, or a
// background other than black (reverse video included).
bool showsSomething(const PcScreen& screen, int index) {
  if (screen.touched[index] == 0) return false;
  const uint16_t cell = screen.cells[index];
  const uint8_t ch = static_cast<uint8_t>(cell & 0xFF);
  const bool blank = ch == 0x00 || ch == 0x20 || ch == 0xFF;
  return !blank || (cell & kBackgroundBits) != 0;
}

// Leaves the terminal as found with its cursor wherever it stands (after a
// command whose cursor is not known), the prompt on the line below.
void leaveAtCommandCursor() {
  writeAll(host.restore, host.restoreLength);
  leaveRaw();
  writeAll("\r\n");
}

// A quit from outside comes at no particular moment: the hardware cursor may
// stand inside a window, or hidden wherever the last refresh left it. The
// shell's prompt goes to column 1 below everything the program drew, and
// below a cursor the user sees.
[[noreturn]] void quitOnSignal(int signal) {
  if (host.rawActive != 0 && host.renderer) {
    showFrame(true);
    if (host.cursorUnknown) {
      leaveAtCommandCursor();
      endBySignal(signal);
    }
    PcScreen screen = pcScreen();
    int lowest = (screen.cursorShape & kCursorOffBit) == 0 ? screen.cursorRow : -1;
    for (int row = screen.rows - 1; row > lowest; --row) {
      bool drawn = false;
      for (int col = 0; col < screen.cols && !drawn; ++col) {
        drawn = showsSomething(screen, row * screen.cols + col);
      }
      if (drawn) lowest = row;
    }
    if (lowest < 0) lowest = screen.cursorRow;  // nothing drawn yet
    screen.cursorRow = static_cast<uint8_t>(lowest);
    screen.cursorCol = 0;
    writeAll(host.renderer->leave(belowCommandOutput(screen)));
    writeAll("\r\n");
    leaveRaw();
  }
  endBySignal(signal);
}

void handleSignals() {
  if (host.quitSignal != 0) quitOnSignal(host.quitSignal);
  if (host.continued != 0) {
    host.continued = 0;
    enterRaw();
    readTerminalSize(host.termRows, host.termCols);
    repaintAll();
  }
  if (host.resized != 0) {
    host.resized = 0;
    readTerminalSize(host.termRows, host.termCols);
    repaintAll();
  }
}

// How long a poll may halt the processor: until the first of its news (the
// next tick due, the decoder's deadline, a pending frame due, the clock's
// next half second, or input), at most waitMs.
int64_t haltNanos(uint16_t waitMs) {
  if (waitMs == 0 || host.decoder.queued() > 0) return 0;
  int64_t halt = std::min<int64_t>(waitMs * kNanosPerMilli, nanosToNextTick());
  const int64_t decoder = nanosToDecoderDeadline();
  if (decoder >= 0) halt = std::min(halt, decoder);
  if (host.framePending) halt = std::min(halt, frameWait());
  return std::min(halt, nanosToNextHalfSecond());
}

void pollTerminal(uint16_t waitMs, bool keyTest) {
  // The program waits, or looks for a key: input is its own again.
  if (waitMs > 0 || keyTest) host.inputHeld = false;
  handleSignals();
  bool news = deliverElapsedTicks();
  news = deliverKeys() || news;
  if (pcTakeScreenChanged()) host.framePending = true;
  // Frames are shown while the program waits, not in the middle of its work
  // (a refresh polls the status port as it copies).
  if (waitMs > 0) showFrame(false);
  ringPendingBell();
  if (!readInput(news ? 0 : haltNanos(waitMs))) quitOnSignal(SIGHUP);
  if (keyTest) waitForUndecidedKey();
  takeNews();
  handleSignals();
  if (waitMs > 0) showFrame(false);
}

// --- Launching --------------------------------------------------------------

bool sameIgnoringCase(const char* a, const char* b) {
  for (; *a != 0 && *b != 0; ++a, ++b) {
    char x = *a >= 'a' && *a <= 'z' ? static_cast<char>(*a - 32) : *a;
    char y = *b >= 'a' && *b <= 'z' ? static_cast<char>(*b - 32) : *b;
    if (x != y) return false;
  }
  return *a == *b;
}

// The typed line is code page 437; the shell reads the locale's text.
std::string tailToLocale(const uint8_t* chars, size_t length) {
  std::string out;
  for (size_t i = 0; i < length; ++i) {
    uint8_t ch = chars[i];
    if (ch == 0) continue;  // would cut the argument short
    if (ch >= 0x80 && host.utf8) {
      out += cp437ToUtf8(ch);
    } else {
      out += static_cast<char>(ch);
    }
  }
  return out;
}

// The program DOS asks for, as a path here: the DOS shell is /bin/sh.
std::string unixProgram(const uint8_t* program) {
  std::string path = reinterpret_cast<const char*>(program);
  if (sameIgnoringCase(path.c_str(), kDosShell)) path = kUnixShell;
  return path;
}

// What a DOS error answers for a program that cannot be run, or 0.
uint8_t checkProgram(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) {
    return errno == ENOENT || errno == ENOTDIR ? kDosFileNotFound
                                               : kDosAccessDenied;
  }
  if (S_ISDIR(info.st_mode) || access(path.c_str(), X_OK) != 0) {
    return kDosAccessDenied;
  }
  return kDosOk;
}

// The DOS error for an execve that failed.
uint8_t dosErrorOfExec(int error) {
  return error == ENOENT || error == ENOTDIR ? kDosFileNotFound
                                             : kDosAccessDenied;
}

// The interpreter's argument vector: the DOS tail (a length byte, the
// characters, a carriage return) "/C line" becomes "-c line".
std::vector<std::string> commandArguments(const std::string& path,
                                          const uint8_t* tail) {
  size_t length = std::min<size_t>(tail[0], kMaxTail);
  std::string line = tailToLocale(tail + 1, length);
  std::vector<std::string> args = {path};
  if (line.size() >= 3 && line[0] == '/' &&
      (line[1] == 'C' || line[1] == 'c') && line[2] == ' ') {
    args.push_back("-c");
    args.push_back(line.substr(3));
  } else if (!line.empty()) {
    args.push_back(line);
  }
  return args;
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

// SIGINT and SIGQUIT are ignored while the command runs, as a shell ignores
// them while a job runs; Ctrl+C and Ctrl+\ typed go to the command.
struct HeldInterrupts {
  struct sigaction interrupt = {};
  struct sigaction quit = {};
};

HeldInterrupts ignoreInterrupts() {
  HeldInterrupts held;
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &held.interrupt);
  sigaction(SIGQUIT, &ignore, &held.quit);
  return held;
}

void restoreInterrupts(const HeldInterrupts& held) {
  sigaction(SIGINT, &held.interrupt, nullptr);
  sigaction(SIGQUIT, &held.quit, nullptr);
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

// Starts the command as a job of its own. Returns its pid, or -1 with the
// DOS error in `error` when it could not be started (no process, or an
// interpreter that cannot be executed).
pid_t startCommand(std::vector<std::string>& args, bool foreground,
                   uint8_t& error) {
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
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
  host.commandGroup = pid;
  if (foreground) setForeground(pid);
  int childError = 0;
  ssize_t n = 0;
  while ((n = read(report[0], &childError, sizeof childError)) < 0 &&
         errno == EINTR) {
  }
  close(report[0]);
  if (n == static_cast<ssize_t>(sizeof childError)) {  // execve failed
    reap(pid);
    host.commandGroup = 0;
    error = dosErrorOfExec(childError);
    return -1;
  }
  return pid;
}

// The command was stopped (Ctrl+Z typed to it): the program stops with it,
// as its job's shell would see, and continues it in the foreground when
// continued itself.
void stopWithCommand(pid_t pid, bool foreground) {
  if (foreground) setForeground(getpgrp());
  raise(SIGTSTP);  // onStop: back when continued
  if (foreground) setForeground(pid);
  kill(-pid, SIGCONT);
}

void waitForCommand(pid_t pid, bool foreground) {
  int status = 0;
  for (;;) {
    pid_t ended = waitpid(pid, &status, WUNTRACED);
    if (ended < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (!WIFSTOPPED(status)) break;
    stopWithCommand(pid, foreground);
  }
  host.commandGroup = 0;
}

void takeTerminalBack(bool foreground) {
  if (foreground) setForeground(getpgrp());
  enterRaw();
  host.continued = 0;  // a stop during the command changes nothing now
}

// The terminal shows what the command printed now, which video memory does
// not know: nothing is repainted over it. The console's cursor is the
// terminal's. It is asked for only when nothing was typed during the
// command: keys typed then stay unread for whoever reads the terminal next,
// and the cursor stays where the command left it.
void cursorAfterCommand() {
  PcScreen screen = pcScreen();
  readTerminalSize(host.termRows, host.termCols);
  uint8_t row = 0, col = 0;
  uint16_t termRow = 0, termCol = 0;
  const int lastRow = screen.rows - 1;
  std::string typed;
  const bool known = !inputWaiting() && queryCursor(termRow, termCol, typed);
  giveBack(typed);
  host.inputHeld = true;
  host.cursorUnknown = !known;
  if (known && termRow - 1 >= lastRow) {
    // The console ends a line left on the last row by scrolling its text
    // area, but video memory does not hold what the command printed: that
    // scroll would paint the old screen over it. The terminal takes the line
    // end itself, and the console finds its cursor at the start of the row
    // above the last, where the scroll would have put it.
    writeAll("\r\n");
    host.afterCommandRow = std::min<int>(termRow, host.termRows - 1);
    row = static_cast<uint8_t>(lastRow - 1);
    col = 0;
  } else if (known) {
    row = static_cast<uint8_t>(std::clamp<int>(termRow - 1, 0, lastRow));
    col = static_cast<uint8_t>(std::clamp<int>(termCol - 1, 0, screen.cols - 1));
  } else {
    row = static_cast<uint8_t>(lastRow);  // the terminal was not asked
    col = 0;
  }
  pcSetCursorFromHost(row, col);
  pcForgetTouched();
  if (host.renderer) {
    host.renderer->setTerminalSize(host.termRows, host.termCols);
    host.renderer->forget();
  }
  host.modeClear.clear();
}

// --- Start-up steps ---------------------------------------------------------

void keepTail(const char* tail) {
  size_t tailLength = tail == nullptr ? 0 : strlen(tail);
  host.tailLength =
      static_cast<uint8_t>(std::min<size_t>(tailLength, kMaxTail));
  if (host.tailLength > 0) memcpy(host.tail, tail, host.tailLength);
}

// Standard input and output are a terminal that terminfo knows, of at least
// 80 × 25 cells, whose settings can be read.
bool checkTerminal() {
  if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
    fprintf(stderr,
            "tarvo: needs a terminal: standard input and output must both "
            "be one\n");
    return false;
  }
  setlocale(LC_CTYPE, "");
  tzset();
  const char* codeset = nl_langinfo(CODESET);
  host.utf8 = codeset != nullptr &&
              (strcmp(codeset, "UTF-8") == 0 || strcmp(codeset, "utf8") == 0);

  int error = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &error) != OK) {
    const char* term = getenv("TERM");
    fprintf(stderr,
            "tarvo: terminal type \"%s\" is not in the terminfo database; "
            "set TERM to the terminal's type\n",
            term == nullptr ? "" : term);
    return false;
  }
  readTerminalSize(host.termRows, host.termCols);
  if (host.termCols < kMinCols || host.termRows < kMinRows) {
    fprintf(stderr,
            "tarvo: needs a terminal of at least %d columns and %d rows (this "
            "one is %dx%d)\n",
            kMinCols, kMinRows, host.termCols, host.termRows);
    return false;
  }
  if (tcgetattr(STDIN_FILENO, &host.original) != 0) {
    fprintf(stderr, "tarvo: cannot read the terminal's settings: %s\n",
            strerror(errno));
    return false;
  }
  return true;
}

// A terminfo string capability, or "" when the terminal has none.
std::string terminfoString(const char* name) {
  const char* bytes = tigetstr(name);
  if (bytes == nullptr || bytes == reinterpret_cast<char*>(-1)) return "";
  return bytes;
}

// The terminal's key strings, for the decoder.
void learnKeys() {
  for (const TerminfoKey& entry : kTerminfoKeys) {
    std::string bytes = terminfoString(entry.name);
    uint16_t key = entry.modifiers == 0
                       ? entry.key
                       : pcKeyWithModifiers(entry.key, entry.modifiers);
    if (!bytes.empty() && key != 0) host.decoder.addSequence(bytes.c_str(), key);
  }
  host.decoder.setCharset(nl_langinfo(CODESET));
}

// What the terminal offers: colours, the renderer's sequences, the bytes a
// fatal signal writes, the bell, the cursor query and the keys. False when
// it cannot place its cursor.
bool loadCapabilities() {
  const char* noColor = getenv("NO_COLOR");
  host.color = tigetnum("colors") >= 8 && (noColor == nullptr || *noColor == 0);
  TerminalCaps caps = capsFromTerminfo(host.utf8);
  if (!caps.moveTo) {
    fprintf(stderr,
            "tarvo: this terminal cannot place its cursor (terminfo has no "
            "cup for it)\n");
    return false;
  }
  if (!host.color) caps.colors = 0;

  std::string restore =
      caps.resetAttributes + caps.resetCursorStyle + caps.showCursor;
  host.restoreLength = std::min(restore.size(), kRestoreCapacity);
  memcpy(host.restore, restore.data(), host.restoreLength);

  host.bellBytes = terminfoString("bel");
  host.cursorQuery = terminfoString("u7");
  learnKeys();

  host.renderer = std::make_unique<ScreenRenderer>(caps);
  host.renderer->setTerminalSize(host.termRows, host.termCols);
  return true;
}

// Raw mode: no echo, no line editing, no signals from keys, no flow
// control; reads never block (poll does the waiting).
void makeRawSettings() {
  host.raw = host.original;
  host.raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INLCR | IGNCR |
                                             INPCK | ISTRIP | IXON | IXOFF);
  host.raw.c_cflag |= CS8;
  // OPOST stays: the renderer places text with cup and never relies on a
  // bare line feed, and the launched commands' output needs it anyway.
  host.raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
  host.raw.c_cc[VMIN] = 0;
  host.raw.c_cc[VTIME] = 0;
}

bool takeTerminal() {
  installSignalHandlers();
  atexit(restoreAtExit);
  enterRaw();
  if (host.rawActive == 0) {
    fprintf(stderr, "tarvo: cannot set the terminal to raw mode: %s\n",
            strerror(errno));
    return false;
  }
  return true;
}

}  // namespace

// --- Start-up ---------------------------------------------------------------

bool terminalStart(const char* tail) {
  keepTail(tail);
  if (!checkTerminal() || !loadCapabilities()) return false;
  makeRawSettings();
  if (!takeTerminal()) return false;
  host.powerOnTime = monotonicNow();
  host.started = true;
  return true;
}

// --- What the machine asks --------------------------------------------------

void hostPowerOn(HostSetup& setup) {
  host.powerOnTime = monotonicNow();
  host.ticksDelivered = 0;
  host.modeRows = kStartRows;

  // A colour terminal tall enough for 43 rows is a VGA; a shorter one an
  // MCGA, which has no 43-row mode; without colours, an MDA.
  AdapterKind adapter = AdapterKind::kMda;
  if (host.color) {
    adapter =
        host.termRows >= kVgaRows ? AdapterKind::kVga : AdapterKind::kMcga;
  }
  static_cast<AdapterAnswers&>(setup) = adapterPreset(adapter);

  cursorFromTerminal(kStartRows, kScreenCols, setup.cursorRow, setup.cursorCol);
  setup.freeParagraphs = 0xFFFF;  // the machine gives what fits below A000h
  memcpy(setup.tail, host.tail, host.tailLength);
  setup.tailLength = host.tailLength;
  setup.environment = environ;
}

void hostPoll(uint16_t waitMs) { pollTerminal(waitMs, false); }

void hostPollKeyboard(uint16_t waitMs) { pollTerminal(waitMs, true); }

void hostTimeOfDay(uint8_t& hours, uint8_t& minutes, uint8_t& seconds,
                   uint8_t& hundredths) {
  timeval tv;
  struct tm local;
  localNow(tv, local);
  hours = static_cast<uint8_t>(local.tm_hour);
  minutes = static_cast<uint8_t>(local.tm_min);
  seconds = static_cast<uint8_t>(std::min(local.tm_sec, 59));  // leap second
  hundredths = static_cast<uint8_t>(tv.tv_usec / 10000);
}

void hostDate(uint16_t& year, uint8_t& month, uint8_t& day) {
  timeval tv;
  struct tm local;
  localNow(tv, local);
  year = static_cast<uint16_t>(local.tm_year + 1900);
  month = static_cast<uint8_t>(local.tm_mon + 1);
  day = static_cast<uint8_t>(local.tm_mday);
}

// Refreshes are paced so that the animations can be seen. While a line is
// typed the cursor shows, and there each echo need not wait out a frame of
// its own: typed-ahead and pasted keys go at full speed, and the last echo
// is shown at the next wait for a key. Either way the clock and the
// keyboard go on while the host holds the processor.
void hostShow() {
  const bool cursorShown = (pcScreen().cursorShape & kCursorOffBit) == 0;
  showFrame(!cursorShown);
  readInput(0);
  takeNews();
}

void hostModeSet(uint8_t rows) {
  if (host.renderer) {
    int cleared = std::max(host.modeRows, rows);
    host.modeClear += host.renderer->clearArea(cleared, kScreenCols);
  }
  host.modeRows = rows;
  host.framePending = true;
}

void hostBell() {
  host.bellPending = true;
  ringPendingBell();
}

uint8_t hostExec(const uint8_t* program, const uint8_t* tail) {
  showFrame(true);
  std::string path = unixProgram(program);
  uint8_t refused = checkProgram(path);
  if (refused != kDosOk) return refused;
  std::vector<std::string> args = commandArguments(path, tail);

  leaveTerminal();
  const HeldInterrupts held = ignoreInterrupts();
  const bool foreground = terminalIsOurs();
  uint8_t error = kDosOk;
  const pid_t pid = startCommand(args, foreground, error);
  if (pid > 0) waitForCommand(pid, foreground);
  restoreInterrupts(held);
  takeTerminalBack(foreground);
  if (pid < 0) {
    // Nothing ran: the screen is as the program left it.
    repaintAll();
    return error;
  }
  cursorAfterCommand();
  return kDosOk;
}

void hostExit(uint8_t status) {
  showFrame(true);
  const bool drew = host.rawActive != 0;
  if (drew && host.cursorUnknown) {
    leaveAtCommandCursor();
    exit(status);
  }
  if (drew) {
    if (host.renderer) {
      writeAll(host.renderer->leave(belowCommandOutput(pcScreen())));
    }
    leaveRaw();
  }
  // As COMMAND.COM does after a program, the prompt starts on the line
  // below the cursor, not over what the program left there.
  if (drew) writeAll("\r\n");
  exit(status);
}
