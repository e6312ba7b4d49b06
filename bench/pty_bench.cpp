// Whole-program figures: runs tarvo on a pseudo-terminal of 80 x 25 as a user
// would, types its keys, timestamps what it writes, and reports
//  - the time from the start to the first frame, and the wall time of the
//    banner's explode (first to last of its frames);
//  - bytes written during the two explode animations against a lower bound
//    (the changed cells' bytes plus the cursor moves and colour changes that
//    cannot be avoided), from a screen model of the terminal;
//  - processor time used while waiting (utime + stime of /proc/<pid>/stat);
//  - the time from the clock text reaching the entered second to the
//    command starting;
//  - the latency from Esc to the end of the program while waiting.
// With --pauses it instead runs the program once without keys that cut a
// pause short, and reports each pause that follows an animation, measured
// from the animation's last frame; with --rows43 it runs `tarvo /43` on 80
// x 43 and reports the times of its first frames; with --first-frame it
// only compares the start to the first visible frame with two minimal
// ncurses programs': this one's (C++, libstdc++ loaded as tarvo loads it)
// and one in C (tarvo_ncurses_baseline, the C library and ncursesw alone).
// Never pass/fail: it prints figures.
//
//   tarvo_pty_bench [--tarvo PATH] [--wait SECONDS] [--esc-runs N] [--frames]
//                   [--pauses] [--rows43 RUNS] [--first-frame RUNS]
//                   [--palette=terminal] [--colorterm VALUE]
//                   [--baseline-c PATH]

#include <curses.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#ifndef TARVO_BINARY
#define TARVO_BINARY "tarvo"
#endif

namespace {

using Clock = std::chrono::steady_clock;

// The pseudo-terminal's size: 25 rows, or 43 for --rows43.
int ptyRows = 25;
constexpr int kCols = 80;
// Chunks of output closer than this belong to one frame: frames are paced
// at most about 70 per second (14 ms apart), and one frame is one write
// that the pty may hand over in pieces.
constexpr double kFrameGapSeconds = 0.003;

// Marks a direct colour (SGR 38;2) in a Pen.
constexpr int kDirect = 1 << 24;

// What tarvo is started with: --palette=terminal, and COLORTERM ("" unset).
bool keepPalette = false;
std::string colourTerm;
// The command tail (--rows43 gives "/43").
std::string tarvoTail;
// The minimal ncurses program in C.
std::string cBaseline = TARVO_NCURSES_C_BASELINE;
// Run's `baseline` that runs cBaseline instead of this program.
constexpr const char* kCBaseline = "c";

double secondsSince(Clock::time_point start, Clock::time_point t) {
  return std::chrono::duration<double>(t - start).count();
}

// The look of one terminal cell.
struct Pen {
  int fg = -1;  // colour number 0-255, kDirect | 0xRRGGBB, -1 = default
  int bg = -1;
  bool bold = false, blink = false, reverse = false, underline = false;
  bool operator==(const Pen&) const = default;
};

struct Cell {
  std::string glyph = " ";  // UTF-8 bytes
  Pen pen;
  bool operator==(const Cell&) const = default;
};

// A small model of an xterm: enough of ECMA-48 for what terminfo's
// xterm-256color entry makes the renderer send.
class Terminal {
 public:
  Terminal() : cells_(static_cast<size_t>(ptyRows * kCols)) {}

  const Cell& at(int r, int c) const {
    return cells_[static_cast<size_t>(r * kCols + c)];
  }
  std::vector<Cell> snapshot() const { return cells_; }
  Pen pen() const { return pen_; }
  int row() const { return row_; }
  int col() const { return col_; }
  std::string rowText(int r) const {
    std::string s;
    for (int c = 0; c < kCols; ++c) s += at(r, c).glyph;
    return s;
  }
  bool shows(const std::string& text) const {
    for (int r = 0; r < ptyRows; ++r)
      if (rowText(r).find(text) != std::string::npos) return true;
    return false;
  }
  // Bytes the terminal must answer with (cursor position reports).
  std::string takeReplies() { return std::exchange(replies_, {}); }
  // Counts the changes of cells: what a read drew, without comparing
  // copies of the screen.
  unsigned long changes() const { return changes_; }

  void feed(const char* data, size_t n) {
    for (size_t i = 0; i < n; ++i) step(static_cast<unsigned char>(data[i]));
  }

 private:
  enum class State { Ground, Escape, Csi, Charset, Osc, OscEscape };

  Cell& cell(int r, int c) {
    return cells_[static_cast<size_t>(r * kCols + c)];
  }
  void set(Cell& at, const Cell& value) {
    if (at == value) return;
    at = value;
    ++changes_;
  }

  void step(unsigned char b) {
    switch (state_) {
      case State::Ground:
        ground(b);
        break;
      case State::Escape:
        if (b == '[') {
          state_ = State::Csi;
          params_.clear();
        } else if (b == '(' || b == ')')
          state_ = State::Charset;
        else if (b == ']')
          state_ = State::Osc;
        else if (b == '7') {
          savedRow_ = row_;
          savedCol_ = col_;
          state_ = State::Ground;
        } else if (b == '8') {
          row_ = savedRow_;
          col_ = savedCol_;
          state_ = State::Ground;
        } else
          state_ = State::Ground;  // ESC = and the like
        break;
      case State::Csi:
        if (b >= 0x40 && b <= 0x7E) {
          csi(static_cast<char>(b));
          state_ = State::Ground;
        } else
          params_ += static_cast<char>(b);
        break;
      case State::Charset:
        state_ = State::Ground;
        break;
      case State::Osc:
        if (b == 7)
          state_ = State::Ground;
        else if (b == 0x1B)
          state_ = State::OscEscape;
        break;
      case State::OscEscape:
        state_ = State::Ground;
        break;
    }
  }

  void ground(unsigned char b) {
    if (utf8Left_ > 0 && (b & 0xC0) == 0x80) {
      utf8_ += static_cast<char>(b);
      if (--utf8Left_ == 0) put(utf8_);
      return;
    }
    utf8Left_ = 0;
    if (b == 0x1B) {
      state_ = State::Escape;
      return;
    }
    if (b == '\r') {
      col_ = 0;
      wrap_ = false;
      return;
    }
    if (b == '\n') {
      lineFeed();
      return;
    }
    if (b == '\b') {
      if (col_ > 0) --col_;
      wrap_ = false;
      return;
    }
    if (b < 0x20 || b == 0x7F) return;  // bell and the like
    if (b >= 0xC0) {
      utf8_ = std::string(1, static_cast<char>(b));
      utf8Left_ = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
      return;
    }
    put(std::string(1, static_cast<char>(b)));
  }

  void lineFeed() {
    wrap_ = false;
    if (row_ < ptyRows - 1) {
      ++row_;
      return;
    }
    const std::vector<Cell> before = cells_;
    cells_.erase(cells_.begin(), cells_.begin() + kCols);
    cells_.resize(static_cast<size_t>(ptyRows * kCols));
    if (cells_ != before) ++changes_;
  }

  void put(const std::string& glyph) {
    last_ = glyph;
    if (wrap_) {
      col_ = 0;
      lineFeed();
    }
    set(cell(row_, col_), Cell{glyph, pen_});
    if (col_ == kCols - 1)
      wrap_ = true;
    else
      ++col_;
  }

  std::vector<int> numbers() const {
    std::vector<int> out;
    std::string p = params_;
    if (!p.empty() && (p[0] == '?' || p[0] == '>')) p.erase(0, 1);
    std::stringstream ss(p);
    std::string item;
    while (std::getline(ss, item, ';'))
      out.push_back(item.empty() ? 0 : std::atoi(item.c_str()));
    if (out.empty()) out.push_back(0);
    return out;
  }

  void csi(char final) {
    if (!params_.empty() &&
        (params_[0] == '?' || params_.back() == ' ' || params_.back() == '$'))
      return;  // modes, cursor style
    std::vector<int> n = numbers();
    auto arg = [&](size_t i, int fallback) {
      return i < n.size() && n[i] != 0 ? n[i] : fallback;
    };
    wrap_ = false;
    switch (final) {
      case 'H':
      case 'f':
        row_ = std::clamp(arg(0, 1) - 1, 0, ptyRows - 1);
        col_ = std::clamp(arg(1, 1) - 1, 0, kCols - 1);
        break;
      case 'A':
        row_ = std::max(0, row_ - arg(0, 1));
        break;
      case 'B':
        row_ = std::min(ptyRows - 1, row_ + arg(0, 1));
        break;
      case 'C':
        col_ = std::min(kCols - 1, col_ + arg(0, 1));
        break;
      case 'D':
        col_ = std::max(0, col_ - arg(0, 1));
        break;
      case 'G':
        col_ = std::clamp(arg(0, 1) - 1, 0, kCols - 1);
        break;
      case 'd':
        row_ = std::clamp(arg(0, 1) - 1, 0, ptyRows - 1);
        break;
      case 'K': {
        int from = n[0] == 0 ? col_ : 0, to = n[0] == 1 ? col_ : kCols - 1;
        for (int c = from; c <= to; ++c) set(cell(row_, c), blank());
        break;
      }
      case 'J':
        if (n[0] == 2 || n[0] == 3)
          for (auto& c : cells_) set(c, blank());
        if (n[0] == 0)
          for (int i = row_ * kCols + col_; i < ptyRows * kCols; ++i)
            set(cells_[static_cast<size_t>(i)], blank());
        break;
      case 'b':  // REP: the last glyph again
        for (int k = 0; k < arg(0, 1) && !last_.empty(); ++k) put(last_);
        break;
      case 'X':
        for (int c = col_; c < std::min(kCols, col_ + arg(0, 1)); ++c)
          set(cell(row_, c), blank());
        break;
      case 'm':
        sgr(n);
        break;
      case 'n':
        if (n[0] == 6)
          replies_ += "\x1b[" + std::to_string(row_ + 1) + ";" +
                      std::to_string(col_ + 1) + "R";
        break;
      default:
        break;
    }
  }

  Cell blank() const {
    Cell c;
    c.pen.bg = pen_.bg;
    return c;
  }

  void sgr(const std::vector<int>& n) {
    for (size_t i = 0; i < n.size(); ++i) {
      int v = n[i];
      if (v == 0)
        pen_ = Pen{};
      else if (v == 1)
        pen_.bold = true;
      else if (v == 4)
        pen_.underline = true;
      else if (v == 5)
        pen_.blink = true;
      else if (v == 7)
        pen_.reverse = true;
      else if (v == 22)
        pen_.bold = false;
      else if (v == 24)
        pen_.underline = false;
      else if (v == 25)
        pen_.blink = false;
      else if (v == 27)
        pen_.reverse = false;
      else if (v >= 30 && v <= 37)
        pen_.fg = v - 30;
      else if (v == 39)
        pen_.fg = -1;
      else if (v >= 40 && v <= 47)
        pen_.bg = v - 40;
      else if (v == 49)
        pen_.bg = -1;
      else if (v >= 90 && v <= 97)
        pen_.fg = v - 82;
      else if (v >= 100 && v <= 107)
        pen_.bg = v - 92;
      else if ((v == 38 || v == 48) && i + 2 < n.size() && n[i + 1] == 5) {
        (v == 38 ? pen_.fg : pen_.bg) = n[i + 2];
        i += 2;
      } else if ((v == 38 || v == 48) && i + 4 < n.size() && n[i + 1] == 2) {
        (v == 38 ? pen_.fg : pen_.bg) =
            kDirect | n[i + 2] << 16 | n[i + 3] << 8 | n[i + 4];
        i += 4;
      }
    }
  }

  std::vector<Cell> cells_;
  Pen pen_;
  int row_ = 0, col_ = 0, savedRow_ = 0, savedCol_ = 0;
  bool wrap_ = false;
  State state_ = State::Ground;
  std::string params_;
  std::string utf8_;
  int utf8Left_ = 0;
  std::string replies_;
  std::string last_;  // the last glyph written, for REP
  unsigned long changes_ = 0;
};

// Fewest bytes of an SGR sequence that takes the pen from `from` to `to`.
size_t sgrBytes(const Pen& from, const Pen& to) {
  if (from == to) return 0;
  auto colour = [](int c, bool fg) -> std::string {
    if (c < 0) return fg ? "39" : "49";
    if (c < 8) return std::to_string((fg ? 30 : 40) + c);
    if (c < 16) return std::to_string((fg ? 90 : 100) + c - 8);
    if (c & kDirect)
      return std::string(fg ? "38;2;" : "48;2;") +
             std::to_string(c >> 16 & 0xFF) + ";" +
             std::to_string(c >> 8 & 0xFF) + ";" + std::to_string(c & 0xFF);
    return std::string(fg ? "38;5;" : "48;5;") + std::to_string(c);
  };
  std::vector<std::string> codes;
  bool off = (from.bold && !to.bold) || (from.blink && !to.blink) ||
             (from.reverse && !to.reverse) || (from.underline && !to.underline);
  Pen base = off ? Pen{} : from;
  if (off) codes.push_back("0");
  if (to.bold && !base.bold) codes.push_back("1");
  if (to.underline && !base.underline) codes.push_back("4");
  if (to.blink && !base.blink) codes.push_back("5");
  if (to.reverse && !base.reverse) codes.push_back("7");
  if (to.fg != base.fg) codes.push_back(colour(to.fg, true));
  if (to.bg != base.bg) codes.push_back(colour(to.bg, false));
  size_t bytes = 3;  // ESC [ ... m
  for (size_t i = 0; i < codes.size(); ++i)
    bytes += codes[i].size() + (i ? 1 : 0);
  return bytes;
}

// The least a renderer could send to go from `before` to `after`, starting
// with the cursor and pen where the terminal had them: each changed cell's
// glyph, a move (or the bytes of the cells bridged over in the same pen)
// wherever the next changed cell is not under the cursor, and an SGR
// wherever the pen must change.
size_t lowerBound(const std::vector<Cell>& before,
                  const std::vector<Cell>& after, int row, int col, Pen pen,
                  size_t& changed) {
  size_t bytes = 0;
  changed = 0;
  for (int i = 0; i < ptyRows * kCols; ++i) {
    const Cell& want = after[static_cast<size_t>(i)];
    if (want == before[static_cast<size_t>(i)]) continue;
    ++changed;
    int r = i / kCols, c = i % kCols;
    if (r != row || c != col) {
      size_t cup =
          4 + std::to_string(r + 1).size() + std::to_string(c + 1).size();
      size_t move = cup;
      if (r == row && c > col) {
        move = std::min(move, 3 + std::to_string(c - col).size());  // CUF
        size_t bridge = 0;
        bool samePen = true;
        for (int k = col; k < c && samePen; ++k) {
          const Cell& gap = after[static_cast<size_t>(r * kCols + k)];
          samePen = gap.pen == pen;
          bridge += gap.glyph.size();
        }
        if (samePen) move = std::min(move, bridge);
      }
      bytes += move;
    }
    bytes += sgrBytes(pen, want.pen);
    pen = want.pen;
    bytes += want.glyph.size();
    row = r;
    col = c + 1;
  }
  return bytes;
}

struct Frame {
  double start = 0;    // seconds since the program started
  size_t bytes = 0;    // bytes written in it
  size_t changed = 0;  // cells it changed
  size_t bound = 0;    // lower bound of its bytes
  bool bannerDone = false;
  bool inputDone = false;
  std::string shape;  // where the window's top corners stand (--frames)
  std::vector<std::string> rows;  // the screen after it (--pauses)
};

// One run of tarvo on a pseudo-terminal.
class Run {
 public:
  // `baseline`: instead of tarvo, this benchmark itself in that baseline
  // mode (see runBaseline), or (kCBaseline) the minimal ncurses program in
  // C.
  Run(const std::string& tarvo, const std::string& workDir,
      const char* baseline = nullptr) {
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(ptyRows);
    ws.ws_col = kCols;
    keepFrameStart(term_.snapshot());
    start_ = Clock::now();
    pid_ = forkpty(&master_, nullptr, nullptr, &ws);
    if (pid_ < 0) {
      perror("forkpty");
      std::exit(2);
    }
    if (pid_ == 0) {
      if (chdir(workDir.c_str()) != 0) _exit(126);
      setenv("TERM", "xterm-256color", 1);
      setenv("LANG", "C.UTF-8", 1);
      unsetenv("COMSPEC");
      unsetenv("NO_COLOR");
      if (colourTerm.empty())
        unsetenv("COLORTERM");
      else
        setenv("COLORTERM", colourTerm.c_str(), 1);
      if (baseline != nullptr && std::strcmp(baseline, kCBaseline) == 0) {
        execl(cBaseline.c_str(), cBaseline.c_str(),
              static_cast<char*>(nullptr));
      } else if (baseline != nullptr) {
        execl("/proc/self/exe", "tarvo_pty_bench", baseline,
              static_cast<char*>(nullptr));
      } else {
        std::vector<const char*> args = {tarvo.c_str()};
        if (keepPalette) args.push_back("--palette=terminal");
        if (!tarvoTail.empty()) args.push_back(tarvoTail.c_str());
        args.push_back(nullptr);
        execv(tarvo.c_str(), const_cast<char* const*>(args.data()));
      }
      _exit(127);
    }
  }
  ~Run() {
    if (!exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(master_);
  }

  const Terminal& term() const { return term_; }
  pid_t pid() const { return pid_; }
  Clock::time_point start() const { return start_; }
  const std::vector<Frame>& frames() const { return frames_; }
  // When each read of the program's output came, in seconds since the
  // start: a write of its own is a read of its own unless two come closer
  // than the reader looks.
  const std::vector<double>& reads() const { return reads_; }
  // ... and those of the reads that changed a cell of the screen.
  const std::vector<double>& drawingReads() const { return drawingReads_; }
  bool exited() const { return exited_; }
  Clock::time_point exitTime() const { return exitTime_; }
  // Keep each frame's screen text (for --pauses).
  void keepScreens() { keepScreens_ = true; }

  void type(const std::string& keys) {
    if (write(master_, keys.data(), keys.size()) < 0) perror("write");
  }

  // Reads output until `done` holds or `timeout` seconds pass.
  bool until(const std::function<bool()>& done, double timeout) {
    auto deadline = Clock::now() + std::chrono::duration<double>(timeout);
    while (!done()) {
      if (Clock::now() > deadline || exited_) return done();
      pump(10);
    }
    return true;
  }

  // Frame boundaries are closed by silence; call once output has settled.
  void closeFrame() {
    if (!open_) return;
    auto after = term_.snapshot();
    Frame& f = frames_.back();
    f.bound = lowerBound(frameBefore_, after, frameRow_, frameCol_, framePen_,
                         f.changed);
    f.bannerDone = term_.at(0, 72).glyph == "\u2557";
    f.inputDone = term_.at(2, 5).glyph == "\u2552";
    for (int r = 0; r < ptyRows; ++r)
      for (int c = 0; c < kCols; ++c) {
        const std::string& g = term_.at(r, c).glyph;
        if (g == "\u2554" || g == "\u2552" || g == "\u2557" || g == "\u2555" ||
            g == "\u255a" || g == "\u2558")
          f.shape += " " + std::to_string(r + 1) + "," + std::to_string(c + 1);
      }
    if (keepScreens_)
      for (int r = 0; r < ptyRows; ++r) f.rows.push_back(term_.rowText(r));
    open_ = false;
    keepFrameStart(std::move(after));
  }

 private:
  void pump(int waitMs) {
    pollfd p{master_, POLLIN, 0};
    int ready = poll(&p, 1, waitMs);
    Clock::time_point now = Clock::now();
    if (open_ && secondsSince(lastChunk_, now) > kFrameGapSeconds) closeFrame();
    if (ready > 0) {
      char buf[65536];
      ssize_t n = read(master_, buf, sizeof buf);
      if (n > 0) {
        now = Clock::now();
        if (open_ && secondsSince(lastChunk_, now) > kFrameGapSeconds)
          closeFrame();
        if (!open_) {
          frames_.push_back(
              Frame{secondsSince(start_, now), 0, 0, 0, false, false, {}, {}});
          open_ = true;
        }
        frames_.back().bytes += static_cast<size_t>(n);
        reads_.push_back(secondsSince(start_, now));
        lastChunk_ = now;
        // Answered before anything else, as a terminal would.
        const unsigned long changes = term_.changes();
        term_.feed(buf, static_cast<size_t>(n));
        std::string reply = term_.takeReplies();
        if (!reply.empty()) type(reply);
        if (term_.changes() != changes) drawingReads_.push_back(reads_.back());
      }
    }
    if (!exited_) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        exitTime_ = Clock::now();
      }
    }
  }

  // What the terminal shows when the next frame opens: kept when a frame
  // closes, since nothing comes between, so that reading a frame's first
  // bytes does not wait for a copy of the screen.
  void keepFrameStart(std::vector<Cell> screen) {
    frameBefore_ = std::move(screen);
    frameRow_ = term_.row();
    frameCol_ = term_.col();
    framePen_ = term_.pen();
  }

  Terminal term_;
  int master_ = -1;
  pid_t pid_ = -1;
  Clock::time_point start_;
  std::vector<Frame> frames_;
  std::vector<double> reads_;
  std::vector<double> drawingReads_;
  bool open_ = false;  // a frame is being received
  Clock::time_point lastChunk_;
  std::vector<Cell> frameBefore_;    // the screen before the open frame
  int frameRow_ = 0, frameCol_ = 0;  // cursor before the open frame
  Pen framePen_;
  bool exited_ = false;
  Clock::time_point exitTime_;
  bool keepScreens_ = false;
};

// Processor time of a process in seconds: the scheduler's own count in
// nanoseconds (/proc/<pid>/schedstat), else utime + stime, which counts in
// clock ticks of 10 ms and so is too coarse for a program that sleeps.
double cpuSeconds(pid_t pid) {
  std::ifstream sched("/proc/" + std::to_string(pid) + "/schedstat");
  unsigned long long onCpu = 0;
  if (sched >> onCpu) return static_cast<double>(onCpu) / 1e9;
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)),
                   std::istreambuf_iterator<char>());
  size_t close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  std::stringstream ss(stat.substr(close + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && ss >> field; ++i) {
    if (i == 14) utime = std::atol(field.c_str());
    if (i == 15) stime = std::atol(field.c_str());
  }
  return static_cast<double>(utime + stime) /
         static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Voluntary context switches of a process: each is one wake-up from a
// sleep (a poll, a read, a nanosleep) of a single-threaded program.
long wakeups(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) {
      return std::atol(line.c_str() + line.find(':') + 1);
    }
  }
  return 0;
}

// The baselines, run on the pseudo-terminal in place of tarvo:
//  --baseline-ncurses  a minimal ncurses program (initscr, one mvaddstr,
//                      refresh, endwin), for start to first frame;
//  --baseline-ppoll    a program that wakes 18.2 times a second from a ppoll
//                      on the terminal (as a program waiting for keys must)
//                      and does nothing else, for the wait's processor time
//                      and wake-ups.
int runBaseline(const std::string& mode) {
  if (mode == "--baseline-ncurses") {
    initscr();
    mvaddstr(0, 0, "Tarvo Timed Event Program");
    refresh();
    endwin();
    return 0;
  }
  const long tickNs = static_cast<long>(1e9 * 65536 / 1193182);
  for (;;) {
    timespec timeout{0, tickNs};
    pollfd terminal{STDIN_FILENO, POLLIN, 0};
    ppoll(&terminal, 1, &timeout, nullptr);
  }
}

// HH:MM:SS of a wall-clock second.
std::string clockText(time_t t) {
  tm local{};
  localtime_r(&t, &local);
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", local.tm_hour,
                local.tm_min, local.tm_sec);
  return text;
}

void die(const Run& run, const char* what) {
  std::fprintf(stderr, "pty_bench: %s; the screen shows:\n", what);
  for (int r = 0; r < ptyRows; ++r)
    std::fprintf(stderr, "%s\n", run.term().rowText(r).c_str());
  std::exit(1);
}

// From the start to the time prompt: the banner's explode, a key to cut its
// pause, the input window's explode. Returns the frames of each explode.
void toTimePrompt(Run& run, std::vector<Frame>& banner,
                  std::vector<Frame>& input) {
  auto bannerUp = [&] { return run.term().at(0, 72).glyph == "\u2557"; };
  if (!run.until(bannerUp, 10)) die(run, "the banner did not open");
  run.until([] { return false; }, 0.05);  // let the last frame close
  run.closeFrame();
  banner = run.frames();
  size_t before = run.frames().size();
  run.type(" ");
  auto inputUp = [&] { return run.term().at(2, 5).glyph == "\u2552"; };
  if (!run.until(inputUp, 10)) die(run, "the input window did not open");
  run.until([] { return false; }, 0.05);
  run.closeFrame();
  input.assign(run.frames().begin() + static_cast<long>(before),
               run.frames().end());
  auto prompt = [&] {
    return run.term().rowText(8).find("Format:") != std::string::npos;
  };
  if (!run.until(prompt, 5)) die(run, "no time prompt");
}

// The explode's frames: from the first that changed cells to the one that
// completed the window.
std::vector<Frame> explodeFrames(const std::vector<Frame>& frames,
                                 bool banner) {
  std::vector<Frame> out;
  for (const Frame& f : frames) {
    if (f.changed == 0 && out.empty()) continue;
    out.push_back(f);
    if (banner ? f.bannerDone : f.inputDone) break;
  }
  return out;
}

bool showFrames = false;  // --frames: one line per frame

void reportExplode(const char* name, const std::vector<Frame>& frames) {
  size_t bytes = 0, bound = 0, changed = 0;
  for (const Frame& f : frames) {
    if (showFrames)
      std::printf(
          "  %s frame at %.4f s: %zu bytes, %zu cells changed, bound %zu; "
          "corners%s\n",
          name, f.start, f.bytes, f.changed, f.bound, f.shape.c_str());
    bytes += f.bytes;
    bound += f.bound;
    changed += f.changed;
  }
  double span = frames.empty() ? 0 : frames.back().start - frames.front().start;
  std::printf(
      "%s explode: %zu frames over %.3f s; %zu bytes for %zu changed cells "
      "(%.2f bytes per cell); lower bound %zu bytes (%.2f x)\n",
      name, frames.size(), span, bytes, changed,
      changed ? static_cast<double>(bytes) / static_cast<double>(changed) : 0.0,
      bound,
      bound ? static_cast<double>(bytes) / static_cast<double>(bound) : 0.0);
}

// The length of one timer tick and a time in ticks.
constexpr double kTickSeconds = 65536.0 / 1193182.0;

void reportPause(const char* what, const Frame* from, const Frame* to,
                 int ticks) {
  if (from == nullptr || to == nullptr) {
    std::printf("%s: not seen\n", what);
    return;
  }
  double seconds = to->start - from->start;
  std::printf(
      "%s: %.3f s = %.1f ticks (its length: %d ticks = %.3f s; off by %+.2f "
      "ticks)\n",
      what, seconds, seconds / kTickSeconds, ticks, ticks * kTickSeconds,
      seconds / kTickSeconds - ticks);
}

bool isDigit(const std::string& row, size_t at) {
  return at < row.size() && row[at] >= '0' && row[at] <= '9';
}

// --pauses: one run in which no key cuts a pause short. Every pause that
// follows an animation is measured from the animation's last frame to the
// first frame after the pause.
void reportPauses(const std::string& tarvo, const std::string& dir) {
  Run run(tarvo, dir);
  run.keepScreens();
  auto prompt = [&] {
    return run.term().rowText(8).find("Format:") != std::string::npos;
  };
  if (!run.until(prompt, 15)) die(run, "no time prompt");
  run.until([] { return false; }, 0.3);
  run.type(clockText(time(nullptr) + 60) + "\r");
  auto commandPrompt = [&] {
    return run.term().rowText(14).find("COMMAND:") != std::string::npos;
  };
  if (!run.until(commandPrompt, 5)) die(run, "no command prompt");
  run.type("true\r");
  auto waiting = [&] {
    return run.term().rowText(11).find("Current Time Now") != std::string::npos;
  };
  if (!run.until(waiting, 30)) die(run, "the wait did not begin");
  run.until([] { return false; }, 1.5);
  run.closeFrame();
  run.type("\x1b");
  run.until([&] { return run.exited(); }, 5);

  const std::vector<Frame>& frames = run.frames();
  auto find = [&](size_t from,
                  const std::function<bool(const Frame&)>& is) -> size_t {
    for (size_t i = from; i < frames.size(); ++i)
      if (is(frames[i])) return i;
    return frames.size();
  };
  auto at = [&](size_t i) -> const Frame* {
    return i < frames.size() ? &frames[i] : nullptr;
  };
  auto changes = [](const Frame& f) { return f.changed > 0; };
  // A frame still open when the run ended has no screen kept.
  static const std::string kNoRow;
  auto row = [](const Frame& f, int r) -> const std::string& {
    return static_cast<size_t>(r) < f.rows.size()
               ? f.rows[static_cast<size_t>(r)]
               : kNoRow;
  };

  size_t bannerLast = find(0, [](const Frame& f) { return f.bannerDone; });
  size_t inputFirst = find(bannerLast + 1, changes);
  size_t inputLast = find(0, [](const Frame& f) { return f.inputDone; });
  size_t clockShown = find(inputLast + 1, [&](const Frame& f) {
    // "Current Time Is" and the time after it, at column 29.
    const std::string& r = row(f, 4);
    size_t label = r.find("Current Time Is");
    return label != std::string::npos && isDigit(r, label + 16);
  });
  size_t confirmed = find(0, [&](const Frame& f) {
    return row(f, 17).find("Tarvo Will Execute") != std::string::npos;
  });
  // The input window's collapse: the frames that follow one another closely.
  size_t collapseLast = find(confirmed + 1, changes);
  while (collapseLast + 1 < frames.size() &&
         frames[collapseLast + 1].start - frames[collapseLast].start < 0.5)
    ++collapseLast;
  size_t bannerCollapse = find(collapseLast + 1, changes);
  size_t bannerCollapseLast = bannerCollapse;
  while (bannerCollapseLast + 1 < frames.size() &&
         frames[bannerCollapseLast + 1].start -
                 frames[bannerCollapseLast].start <
             0.5)
    ++bannerCollapseLast;
  // The status lines come in the frame after the collapse's last one.
  if (bannerCollapseLast > bannerCollapse) --bannerCollapseLast;
  size_t status = find(0, [&](const Frame& f) {
    const std::string& r = row(f, 10);
    size_t label = r.find("Tarvo Started This Event At: ");
    return label != std::string::npos && isDigit(r, label + 29 + 7);
  });
  size_t clockLine = find(status + 1, [&](const Frame& f) {
    return row(f, 11).find("Current Time Now") != std::string::npos;
  });

  reportPause("banner alone (explode's last frame to the input window)",
              at(bannerLast), at(inputFirst), 91);
  reportPause("time and date after the input window's last frame",
              at(inputLast), at(clockShown), 18);
  reportPause("banner's collapse after the input window closed",
              at(collapseLast), at(bannerCollapse), 55);
  reportPause("first clock line after the status lines", at(status),
              at(clockLine), 18);
  reportPause("first clock line after the banner collapse's last frame",
              at(bannerCollapseLast), at(clockLine), 18);
}

// --rows43 RUNS: `tarvo /43` on 80 x 43, RUNS times: the times of the
// first 18 writes that draw (the mode set's clear and the banner's 17
// explode frames), each read of the output apart, and how far apart they
// came. A frame on screen for less than a frame period (70 a second), or
// one that came in the read of the one after it, shows as a short gap.
void reportRows43(const std::string& tarvo, const std::string& dir, int runs) {
  constexpr int kFirstFrames = 18;
  constexpr double kPeriod = 1.0 / 70;
  ptyRows = 43;
  tarvoTail = "/43";
  std::vector<double> firstGaps, laterGaps, spans;
  int short1 = 0, shortLater = 0, late = 0, incomplete = 0;
  for (int i = 0; i < runs; ++i) {
    Run run(tarvo, dir);
    run.until([&] { return run.term().at(0, 72).glyph == "\u2557"; }, 10);
    run.until([] { return false; }, 0.05);
    const std::vector<double>& t = run.drawingReads();
    std::printf("run %2d:", i + 1);
    for (size_t k = 0; k < t.size() && k < kFirstFrames; ++k)
      std::printf(" %.1f", 1000 * t[k]);
    std::printf(" ms\n");
    if (t.size() < kFirstFrames) {
      ++incomplete;
      continue;
    }
    for (size_t k = 1; k < kFirstFrames; ++k) {
      const double gap = t[k] - t[k - 1];
      (k == 1 ? firstGaps : laterGaps).push_back(gap);
      if (gap < 0.9 * kPeriod) ++(k == 1 ? short1 : shortLater);
      if (gap > 1.5 * kPeriod) ++late;
    }
    spans.push_back(t[kFirstFrames - 1] - t[0]);
    run.type("\x1b");
    run.until([&] { return run.exited(); }, 5);
  }
  auto range = [](std::vector<double> v) {
    if (v.empty()) return std::string("-");
    std::sort(v.begin(), v.end());
    char text[80];
    std::snprintf(text, sizeof text, "%.1f / %.1f / %.1f ms", 1000 * v.front(),
                  1000 * v[v.size() / 2], 1000 * v.back());
    return std::string(text);
  };
  std::printf(
      "clear to frame 1 (min / median / max): %s; %d under 0.9 of a "
      "frame period\n",
      range(firstGaps).c_str(), short1);
  std::printf(
      "frame k to k+1, k = 1..16: %s; %d under 0.9 of a period, %d "
      "gaps (any) over 1.5 periods\n",
      range(laterGaps).c_str(), shortLater, late);
  std::printf(
      "clear to frame 17: %s (17 periods: %.1f ms); %d runs with "
      "fewer than 18 drawing reads\n",
      range(spans).c_str(), 1000 * 17 * kPeriod, incomplete);
}

// Start to the first read of the output that changed a cell of the screen,
// tarvo and two minimal ncurses programs (this benchmark's, in C++, and the
// one in C), taken in turns, `runs` times each; for tarvo also start to its
// first write (the cursor position query). The read, not the frame: a frame
// is the chunks closer than kFrameGapSeconds, and tarvo's query and its
// first drawing come closer than that.
void reportFirstFrame(const std::string& tarvo, const std::string& dir,
                      int runs) {
  std::vector<double> ours, queries;
  struct Anchor {
    const char* name;
    const char* baseline;  // Run's
    std::vector<double> times, ratios;
  };
  Anchor anchors[] = {{"ncurses in C++", "--baseline-ncurses", {}, {}},
                      {"ncurses in C", kCBaseline, {}, {}}};
  for (int i = 0; i < runs; ++i) {
    double our = 0;
    {
      Run run(tarvo, dir);
      run.until([&] { return run.term().at(0, 72).glyph == "\u2557"; }, 10);
      run.until([] { return false; }, 0.05);
      run.closeFrame();
      if (!run.reads().empty()) queries.push_back(run.reads().front());
      if (!run.drawingReads().empty()) our = run.drawingReads().front();
      run.type("\x1b");
      run.until([&] { return run.exited(); }, 5);
    }
    if (our > 0) ours.push_back(our);
    for (Anchor& anchor : anchors) {
      double their = 0;
      {
        Run run(tarvo, dir, anchor.baseline);
        run.until([&] { return run.exited(); }, 5);
        run.until([] { return false; }, 0.02);
        run.closeFrame();
        if (!run.drawingReads().empty()) their = run.drawingReads().front();
      }
      if (their > 0) anchor.times.push_back(their);
      if (our > 0 && their > 0) anchor.ratios.push_back(our / their);
    }
  }
  for (const Anchor& anchor : anchors) {
    if (ours.empty() || anchor.times.empty()) {
      std::printf("start to first visible frame: no frame seen (%s)\n",
                  ours.empty() ? "tarvo" : anchor.name);
      return;
    }
  }
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  auto low = [](const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
  };
  auto high = [](const std::vector<double>& v) {
    return *std::max_element(v.begin(), v.end());
  };
  const double a = median(ours);
  std::printf(
      "start to first visible frame: tarvo median %.1f ms (%zu runs, "
      "%.1f-%.1f ms)\n",
      1000 * a, ours.size(), 1000 * low(ours), 1000 * high(ours));
  for (const Anchor& anchor : anchors) {
    const double b = median(anchor.times);
    std::printf("  minimal %s: median %.1f ms (%.1f-%.1f ms), tarvo %.2f x",
                anchor.name, 1000 * b, 1000 * low(anchor.times),
                1000 * high(anchor.times), a / b);
    if (!anchor.ratios.empty())
      std::printf("; ratio of each pair %.2f-%.2f x (median %.2f)",
                  low(anchor.ratios), high(anchor.ratios),
                  median(anchor.ratios));
    std::printf("\n");
  }
  if (!queries.empty())
    std::printf("  tarvo's first write (the cursor query): median %.1f ms\n",
                1000 * median(queries));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strncmp(argv[1], "--baseline-", 11) == 0) {
    return runBaseline(argv[1]);
  }
  std::string tarvo = TARVO_BINARY;
  int waitSeconds = 60;
  int escRuns = 3;
  bool pauses = false;
  int rows43Runs = 0;
  int firstFrameRuns = 0;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--tarvo" && i + 1 < argc)
      tarvo = argv[++i];
    else if (a == "--wait" && i + 1 < argc)
      waitSeconds = std::atoi(argv[++i]);
    else if (a == "--esc-runs" && i + 1 < argc)
      escRuns = std::atoi(argv[++i]);
    else if (a == "--frames")
      showFrames = true;
    else if (a == "--pauses")
      pauses = true;
    else if (a == "--rows43" && i + 1 < argc)
      rows43Runs = std::atoi(argv[++i]);
    else if (a == "--first-frame" && i + 1 < argc)
      firstFrameRuns = std::atoi(argv[++i]);
    else if (a == "--palette=terminal")
      keepPalette = true;
    else if (a == "--colorterm" && i + 1 < argc)
      colourTerm = argv[++i];
    else if (a == "--baseline-c" && i + 1 < argc)
      cBaseline = argv[++i];
    else {
      std::fprintf(
          stderr,
          "usage: %s [--tarvo PATH] [--wait SECONDS] [--esc-runs N] [--frames] "
          "[--pauses] [--rows43 RUNS] [--first-frame RUNS] "
          "[--palette=terminal] "
          "[--colorterm VALUE] [--baseline-c PATH]\n",
          argv[0]);
      return 2;
    }
  }
  char dirTemplate[] = "/tmp/tarvo-pty-bench.XXXXXX";
  if (!mkdtemp(dirTemplate)) {
    perror("mkdtemp");
    return 2;
  }
  const std::string dir = dirTemplate;
  const std::string stamp = dir + "/started";
  if (rows43Runs > 0) {
    reportRows43(tarvo, dir, rows43Runs);
    rmdir(dir.c_str());
    return 0;
  }
  if (firstFrameRuns > 0) {
    reportFirstFrame(tarvo, dir, firstFrameRuns);
    rmdir(dir.c_str());
    return 0;
  }
  if (pauses) {
    reportPauses(tarvo, dir);
    rmdir(dir.c_str());
    return 0;
  }

  // Run 1: start-up and explodes, then a wait of `waitSeconds` for the
  // processor time, then the launch.
  {
    Run run(tarvo, dir);
    std::vector<Frame> banner, input;
    toTimePrompt(run, banner, input);
    banner = explodeFrames(banner, true);
    input = explodeFrames(input, false);
    if (banner.empty()) die(run, "no banner frames");
    std::printf("start to first frame: %.4f s\n", banner.front().start);
    reportExplode("banner", banner);
    reportExplode("input window", input);

    // The entry, pauses and collapses take about 10 s before the wait.
    const time_t event = time(nullptr) + waitSeconds + 14;
    run.type(clockText(event) + "\r");
    auto commandPrompt = [&] {
      return run.term().rowText(14).find("COMMAND:") != std::string::npos;
    };
    if (!run.until(commandPrompt, 5)) die(run, "no command prompt");
    run.type("date +%s.%N > started\r");
    auto waiting = [&] {
      return run.term().rowText(11).find("Current Time Now") !=
             std::string::npos;
    };
    if (!run.until(waiting, 20)) die(run, "the wait did not begin");
    // The 18.2 Hz baseline waits side by side with the program.
    Run baseline(tarvo, dir, "--baseline-ppoll");
    const double cpu0 = cpuSeconds(run.pid());
    const double base0 = cpuSeconds(baseline.pid());
    const long wake0 = wakeups(run.pid());
    const long baseWake0 = wakeups(baseline.pid());
    const auto t0 = Clock::now();
    run.until([&] { return secondsSince(t0, Clock::now()) >= waitSeconds; },
              waitSeconds + 1.0);
    const double cpu1 = cpuSeconds(run.pid());
    const double base1 = cpuSeconds(baseline.pid());
    const long wake1 = wakeups(run.pid());
    const long baseWake1 = wakeups(baseline.pid());
    const double spent = secondsSince(t0, Clock::now());
    std::printf(
        "processor time while waiting: %.4f s over %.1f s = %.3f%% of one "
        "core; "
        "18.2 Hz ppoll baseline %.3f%% (%.2f x)\n",
        cpu1 - cpu0, spent, 100.0 * (cpu1 - cpu0) / spent,
        100.0 * (base1 - base0) / spent,
        base1 > base0 ? (cpu1 - cpu0) / (base1 - base0) : 0.0);
    std::printf(
        "wake-ups while waiting: %.2f per second; baseline %.2f per second\n",
        static_cast<double>(wake1 - wake0) / spent,
        static_cast<double>(baseWake1 - baseWake0) / spent);

    if (!run.until([&] { return run.exited(); }, 30))
      die(run, "the command did not run");
    std::ifstream in(stamp);
    double started = 0;
    in >> started;
    // The rounded clock shows the entered second from half a second before it.
    const double due = static_cast<double>(event) - 0.5;
    std::printf("clock at the entered second (%s) to command start: %.3f s\n",
                clockText(event).c_str(), started - due);
  }

  // Runs 2..: Esc while waiting, to the end of the program.
  std::vector<double> latencies;
  for (int i = 0; i < escRuns; ++i) {
    Run run(tarvo, dir);
    std::vector<Frame> banner, input;
    toTimePrompt(run, banner, input);
    run.type("12:75:00\r");  // a time the clock never shows
    auto commandPrompt = [&] {
      return run.term().rowText(14).find("COMMAND:") != std::string::npos;
    };
    if (!run.until(commandPrompt, 5)) die(run, "no command prompt");
    run.type("true\r");
    auto waiting = [&] {
      return run.term().rowText(11).find("Current Time Now") !=
             std::string::npos;
    };
    if (!run.until(waiting, 20)) die(run, "the wait did not begin");
    run.until([] { return false; }, 0.3);
    const auto sent = Clock::now();
    run.type("\x1b");
    if (!run.until([&] { return run.exited(); }, 5))
      die(run, "Esc did not end the program");
    latencies.push_back(secondsSince(sent, run.exitTime()));
  }
  if (!latencies.empty()) {
    std::sort(latencies.begin(), latencies.end());
    std::printf(
        "Esc to exit while waiting: median %.1f ms, min %.1f ms, max %.1f ms "
        "(%zu runs)\n",
        1000 * latencies[latencies.size() / 2], 1000 * latencies.front(),
        1000 * latencies.back(), latencies.size());
  }

  reportFirstFrame(tarvo, dir, 7);
  std::remove(stamp.c_str());
  rmdir(dir.c_str());
  return 0;
}
