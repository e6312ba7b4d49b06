// The user's terminal as the PC's screen, keyboard and clock, and the
// launching of commands on it. Everything the machine asks its host
// (host.h) is answered here; start-up (terminalStart) is main's.

#include "hosts/terminal/terminal_host.h"

#include <errno.h>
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
constexpr uint8_t kScreenCols = 80;
constexpr uint8_t kStartRows = 25;
// At most 70 frames a second, so the animations are seen as on a PC.
constexpr int64_t kFrameIntervalNs = 1000000000 / 70;
// How long a terminal gets to answer a cursor position request.
constexpr int kCursorReportTimeoutMs = 200;
// Bytes read from the terminal at a time.
constexpr size_t kReadChunk = 4096;
// Room for the precomputed bytes a fatal signal writes (sgr0, Se, cnorm).
constexpr size_t kRestoreCapacity = 256;
// A process ended by a signal exits with 128 + its number, as shells report.
constexpr int kSignalExitBase = 128;
// A child that could not be started at all (the shells' convention).
constexpr int kExecFailedStatus = 127;
// Bit 5 of the cursor shape's start line switches the cursor off.
constexpr uint16_t kCursorOffBit = 0x2000;
// The background bits of a cell (attribute bits 4-6).
constexpr uint16_t kBackgroundBits = 0x7000;
// The DOS name of the command interpreter when COMSPEC is unset.
constexpr const char* kDosShell = "\\COMMAND.COM";
constexpr const char* kUnixShell = "/bin/sh";

// Terminfo key strings and the PC key each one is.
struct TerminfoKey {
  const char* name;
  uint16_t key;
};
constexpr TerminfoKey kTerminfoKeys[] = {
    {"kcuu1", kKeyUp},
    {"kcud1", kKeyDown},
    {"kcub1", kKeyLeft},
    {"kcuf1", kKeyRight},
    {"khome", kKeyHome},
    {"kend", kKeyEnd},
    {"kich1", kKeyIns},
    {"kdch1", kKeyDel},
    {"kpp", kKeyPgUp},
    {"knp", kKeyPgDn},
    {"kcbt", kKeyShiftTab},
    {"kf1", 0x3B00},
    {"kf2", 0x3C00},
    {"kf3", 0x3D00},
    {"kf4", 0x3E00},
    {"kf5", 0x3F00},
    {"kf6", 0x4000},
    {"kf7", 0x4100},
    {"kf8", 0x4200},
    {"kf9", 0x4300},
    {"kf10", 0x4400},
    {"kf11", kKeyF11},
    {"kf12", kKeyF12},
    // Shifted editing keys are the plain ones on a PC.
    {"kLFT", kKeyLeft},
    {"kRIT", kKeyRight},
    {"kHOM", kKeyHome},
    {"kEND", kKeyEnd},
    {"kIC", kKeyIns},
    {"kDC", kKeyDel},
    {"kPRV", kKeyPgUp},
    {"kNXT", kKeyPgDn},
    // ncurses' extended names for the Ctrl variants.
    {"kLFT5", 0x7300},
    {"kRIT5", 0x7400},
    {"kEND5", 0x7500},
    {"kNXT5", 0x7600},
    {"kHOM5", 0x7700},
    {"kPRV5", 0x8400},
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

  uint8_t tail[kMaxTail] = {};  // command tail from main
  uint8_t tailLength = 0;

  // Terminal row (0-based) where the cursor went after a launched command's
  // output reached the screen's last row; -1 when it did not.
  int afterCommandRow = -1;

  // Written by signal handlers.
  volatile sig_atomic_t rawActive = 0;   // our termios is in force
  volatile sig_atomic_t quitSignal = 0;  // SIGTERM/SIGHUP/SIGINT received
  volatile sig_atomic_t resized = 0;     // SIGWINCH
  volatile sig_atomic_t continued = 0;   // SIGCONT after a stop
  volatile pid_t child = 0;              // a launched command runs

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
  return (static_cast<int64_t>(to.tv_sec) - from.tv_sec) * 1000000000 +
         (to.tv_nsec - from.tv_nsec);
}

// Milliseconds since power-on for the key decoder; wraps after 49 days,
// which the decoder allows for.
uint32_t decoderNow() {
  return static_cast<uint32_t>(nanosBetween(host.powerOnTime, monotonicNow()) /
                               1000000);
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

// --- Signals
// ------------------------------------------------------------------

void onQuit(int signal) {
  pid_t child = host.child;
  if (child > 0) {
    if (signal != SIGINT) kill(child, signal);
  } else if (host.quitSignal != 0) {
    // Asked twice and the program has not come back to look: end now.
    emergencyRestore();
    _exit(kSignalExitBase + signal);
  }
  host.quitSignal = signal;
}

void onResize(int) { host.resized = 1; }

void onContinue(int) { host.continued = 1; }

void installHandler(int signal, void (*handler)(int), int flags) {
  struct sigaction action = {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  sigaction(signal, &action, nullptr);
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
  host.continued = 1;
  errno = savedErrno;
}

void onFatal(int signal) {
  emergencyRestore();
  // SA_RESETHAND made the default action current; raising again gives the
  // crash its usual end (core dump included) once this handler returns.
  raise(signal);
}

constexpr int kQuitSignals[] = {SIGTERM, SIGHUP, SIGINT};
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,
                                 SIGABRT, SIGQUIT, SIGTRAP, SIGSYS};

void installSignalHandlers() {
  for (int signal : kQuitSignals) installHandler(signal, onQuit, SA_RESTART);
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

// Writes pending screen changes as one frame. With `pace`, first sleeps
// what is left of the frame interval; without, a frame that comes too soon
// stays pending.
void showFrame(bool pace) {
  if (pcTakeScreenChanged()) host.framePending = true;
  if (!host.framePending || !host.renderer || host.rawActive == 0) return;
  int64_t wait = frameWait();
  if (wait > 0) {
    if (!pace) return;
    timespec pause = {static_cast<time_t>(wait / 1000000000),
                      static_cast<long>(wait % 1000000000)};
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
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
}

// Reads what the terminal has sent. False when it has hung up.
bool readInput(int timeoutMs) {
  uint16_t room = host.decoder.room();
  struct pollfd input = {STDIN_FILENO,
                         static_cast<short>(room > 0 ? POLLIN : 0), 0};
  int ready = poll(&input, 1, std::max(timeoutMs, 0));
  if (ready <= 0) return true;  // timeout or a signal: nothing to read
  if ((input.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) return false;
  if ((input.revents & POLLIN) == 0) return true;
  uint8_t buffer[kReadChunk];
  ssize_t n = read(STDIN_FILENO, buffer, std::min<size_t>(room, kReadChunk));
  if (n < 0) return errno == EINTR || errno == EAGAIN;
  if (n == 0) return false;  // readable yet empty: end of file
  feedDecoder(buffer, static_cast<size_t>(n));
  return true;
}

// Asks the terminal where its cursor is (1-based answer). Bytes typed
// meanwhile stay typed input.
bool queryCursor(uint16_t& row, uint16_t& col) {
  if (host.cursorQuery.empty() || host.rawActive == 0) return false;
  writeAll(host.cursorQuery);
  std::vector<uint8_t> got;
  timespec start = monotonicNow();
  for (;;) {
    int64_t elapsedMs = nanosBetween(start, monotonicNow()) / 1000000;
    if (elapsedMs >= kCursorReportTimeoutMs) break;
    struct pollfd input = {STDIN_FILENO, POLLIN, 0};
    int ready =
        poll(&input, 1, static_cast<int>(kCursorReportTimeoutMs - elapsedMs));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || (input.revents & POLLIN) == 0) break;
    uint8_t buffer[kReadChunk];
    ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
    if (n <= 0) break;
    got.insert(got.end(), buffer, buffer + n);
    uint32_t from = 0, to = 0;
    if (findCursorReport(got.data(), static_cast<uint32_t>(got.size()), row,
                         col, from, to)) {
      feedDecoder(got.data(), from);
      feedDecoder(got.data() + to, got.size() - to);
      return true;
    }
  }
  feedDecoder(got.data(), got.size());
  return false;
}

// The cursor as the terminal has it, on a screen of rows × cols; the last
// row when the terminal does not say.
void cursorFromTerminal(uint8_t rows, uint8_t cols, uint8_t& row,
                        uint8_t& col) {
  uint16_t r = 0, c = 0;
  if (!queryCursor(r, c)) {
    row = static_cast<uint8_t>(rows - 1);
    col = 0;
    return;
  }
  row = static_cast<uint8_t>(std::clamp<int>(r - 1, 0, rows - 1));
  col = static_cast<uint8_t>(std::clamp<int>(c - 1, 0, cols - 1));
}

// --- Clock ------------------------------------------------------------------

bool deliverTicks() {
  int64_t elapsed = nanosBetween(host.powerOnTime, monotonicNow());
  if (elapsed < 0) return false;
  int64_t seconds = elapsed / 1000000000;
  int64_t nanos = elapsed % 1000000000;
  // PIT input cycles since power-on, split so that nothing overflows.
  uint64_t cycles = static_cast<uint64_t>(seconds) * kPitHz +
                    static_cast<uint64_t>(nanos) * kPitHz / 1000000000;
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

// A quit from outside comes at no particular moment: the hardware cursor may
// stand inside a window, or hidden wherever the last refresh left it. The
// shell's prompt goes to column 1 below everything the program drew, and
// below a cursor the user sees.
[[noreturn]] void quitOnSignal(int signal) {
  if (host.rawActive != 0 && host.renderer) {
    showFrame(true);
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
  exit(kSignalExitBase + signal);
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

void takeTerminalBack() {
  enterRaw();
  host.continued = 0;  // a stop during the command changes nothing now
}

}  // namespace

// --- Start-up ---------------------------------------------------------------

bool terminalStart(const char* tail) {
  size_t tailLength = tail == nullptr ? 0 : strlen(tail);
  host.tailLength =
      static_cast<uint8_t>(std::min<size_t>(tailLength, kMaxTail));
  if (host.tailLength > 0) memcpy(host.tail, tail, host.tailLength);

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

  const char* bel = tigetstr("bel");
  if (bel != nullptr && bel != reinterpret_cast<char*>(-1))
    host.bellBytes = bel;
  const char* u7 = tigetstr("u7");
  if (u7 != nullptr && u7 != reinterpret_cast<char*>(-1)) host.cursorQuery = u7;
  for (const TerminfoKey& entry : kTerminfoKeys) {
    const char* bytes = tigetstr(entry.name);
    if (bytes != nullptr && bytes != reinterpret_cast<char*>(-1)) {
      host.decoder.addSequence(bytes, entry.key);
    }
  }
  host.decoder.setCharset(nl_langinfo(CODESET));

  host.renderer = std::make_unique<ScreenRenderer>(caps);
  host.renderer->setTerminalSize(host.termRows, host.termCols);

  host.raw = host.original;
  host.raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INLCR | IGNCR |
                                             INPCK | ISTRIP | IXON | IXOFF);
  host.raw.c_cflag |= CS8;
  // OPOST stays: the renderer places text with cup and never relies on a
  // bare line feed, and the launched commands' output needs it anyway.
  host.raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
  host.raw.c_cc[VMIN] = 0;  // reads never block; poll() does the waiting
  host.raw.c_cc[VTIME] = 0;

  installSignalHandlers();
  atexit(restoreAtExit);
  enterRaw();
  if (host.rawActive == 0) {
    fprintf(stderr, "tarvo: cannot set the terminal to raw mode: %s\n",
            strerror(errno));
    return false;
  }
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

// A rounded time of day ("HH:MM:SS") changes only at a half second of the
// clock. Waking just after each one lets a program that waits for a time
// see it at once, however long it lets the processor go between looks.
static int64_t msToNextHalfSecond() {
  constexpr int64_t kHalfSecondUs = 500000;
  timeval tv;
  gettimeofday(&tv, nullptr);
  int64_t left = kHalfSecondUs - tv.tv_usec % kHalfSecondUs;
  return (left + 999) / 1000;
}

void hostPoll(uint16_t waitMs) {
  handleSignals();
  bool news = deliverTicks();
  news = deliverKeys() || news;
  if (pcTakeScreenChanged()) host.framePending = true;
  // Frames are shown while the program waits, not in the middle of its work
  // (a refresh polls the status port as it copies).
  if (waitMs > 0) showFrame(false);

  int64_t timeout = news ? 0 : waitMs;
  uint32_t deadline = 0;
  if (host.decoder.queued() > 0) {
    timeout = 0;
  } else if (host.decoder.deadline(deadline)) {
    int64_t left = static_cast<int32_t>(deadline - decoderNow());
    timeout = std::min<int64_t>(timeout, std::max<int64_t>(left, 0));
  }
  if (host.framePending && waitMs > 0) {
    int64_t left = (frameWait() + 999999) / 1000000;
    timeout = std::min(timeout, left);
  }
  if (timeout > 0) timeout = std::min(timeout, msToNextHalfSecond());
  if (!readInput(static_cast<int>(timeout))) quitOnSignal(SIGHUP);
  host.decoder.expire(decoderNow());
  deliverKeys();
  deliverTicks();
  handleSignals();
  if (waitMs > 0) showFrame(false);
}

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
// is shown at the next wait for a key.
void hostShow() {
  const bool cursorShown = (pcScreen().cursorShape & kCursorOffBit) == 0;
  showFrame(!cursorShown);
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
  if (host.rawActive != 0) writeAll(host.bellBytes);
}

uint8_t hostExec(const uint8_t* program, const uint8_t* tail) {
  showFrame(true);

  std::string path = reinterpret_cast<const char*>(program);
  if (sameIgnoringCase(path.c_str(), kDosShell)) path = kUnixShell;
  uint8_t refused = checkProgram(path);
  if (refused != kDosOk) return refused;

  // DOS tail: a length byte, the characters, a carriage return.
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
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  leaveTerminal();
  // Ctrl+C typed now is the command's; tarvo must not die of it.
  struct sigaction ignore = {}, oldInt = {}, oldQuit = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &oldInt);
  sigaction(SIGQUIT, &ignore, &oldQuit);

  pid_t pid = fork();
  if (pid == 0) {
    // Ignored signals stay ignored across execve: give the command the
    // defaults a shell would.
    installHandler(SIGINT, SIG_DFL, 0);
    installHandler(SIGQUIT, SIG_DFL, 0);
    installHandler(SIGPIPE, SIG_DFL, 0);
    installHandler(SIGTSTP, SIG_DFL, 0);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execve(argv[0], argv.data(), environ);
    const char message[] = "tarvo: the command could not be started\n";
    ssize_t ignored = write(STDERR_FILENO, message, sizeof message - 1);
    (void)ignored;
    _exit(kExecFailedStatus);
  }
  if (pid < 0) {
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGQUIT, &oldQuit, nullptr);
    takeTerminalBack();
    repaintAll();
    return kDosNotEnoughMemory;
  }

  host.child = pid;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  host.child = 0;
  sigaction(SIGINT, &oldInt, nullptr);
  sigaction(SIGQUIT, &oldQuit, nullptr);

  takeTerminalBack();
  // The terminal shows what the command printed now, which video memory
  // does not know: nothing is repainted over it.
  PcScreen screen = pcScreen();
  readTerminalSize(host.termRows, host.termCols);
  uint8_t row = 0, col = 0;
  uint16_t termRow = 0, termCol = 0;
  const int lastRow = screen.rows - 1;
  const bool known = queryCursor(termRow, termCol);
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
    row = static_cast<uint8_t>(lastRow);  // the terminal does not say
    col = 0;
  }
  pcSetCursorFromHost(row, col);
  pcForgetTouched();
  if (host.renderer) {
    host.renderer->setTerminalSize(host.termRows, host.termCols);
    host.renderer->forget();
  }
  host.modeClear.clear();
  return kDosOk;
}

void hostExit(uint8_t status) {
  showFrame(true);
  const bool drew = host.rawActive != 0;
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
