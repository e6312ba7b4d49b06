// How many bytes and how much time the terminal renderer spends on a frame.
// Bytes are compared with a lower bound: the changed cells' characters plus
// one cursor address per changed run and each colour change the cells need.
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "hosts/shared/cp437.h"
#include "hosts/terminal/render.h"
#include "hosts/terminal/test_support/terminal_caps_fixture.h"

using terminalHost::capsFrom;
using terminalHost::readTerminfoEntry;
using terminalHost::ScreenRenderer;
using terminalHost::TerminalCaps;
using terminalHost::TerminfoValues;

namespace {

// A screen as the scheduler shows it: light grey on black, a framed banner
// window on blue with a shadow and a title, an input window in black on
// light grey, and the clock line.
struct TypicalScreen {
  std::vector<uint16_t> cells =
      std::vector<uint16_t>(kStandardRows * kScreenCols, 0x0720);
  std::vector<uint8_t> touched =
      std::vector<uint8_t>(kStandardRows * kScreenCols, 1);

  void put(int row, int col, uint8_t ch, uint8_t attr) {
    cells[static_cast<size_t>(row * kScreenCols + col)] =
        static_cast<uint16_t>(static_cast<unsigned>(attr) << 8 | ch);
  }
  void text(int row, int col, const char* s, uint8_t attr) {
    for (; *s != '\0'; ++s, ++col)
      put(row, col, static_cast<uint8_t>(*s), attr);
  }
  void window(int top, int left, int bottom, int right, uint8_t frame,
              uint8_t inside) {
    for (int r = top; r <= bottom; ++r) {
      for (int c = left; c <= right; ++c) {
        uint8_t ch = ' ';
        if (r == top || r == bottom) ch = 0xCD;
        if (c == left || c == right) ch = 0xBA;
        if (r == top && c == left) ch = 0xC9;
        if (r == top && c == right) ch = 0xBB;
        if (r == bottom && c == left) ch = 0xC8;
        if (r == bottom && c == right) ch = 0xBC;
        put(r, c, ch, ch == ' ' ? inside : frame);
      }
    }
    // Shadow: the cells keep their character in dark grey on black.
    for (int r = top + 1; r <= bottom + 1; ++r) {
      for (int c = right + 1; c <= right + 2; ++c) {
        put(r, c,
            static_cast<uint8_t>(
                cells[static_cast<size_t>(r * kScreenCols + c)] & 0xFF),
            0x08);
      }
    }
    for (int c = left + 2; c <= right + 2; ++c) {
      put(bottom + 1, c,
          static_cast<uint8_t>(
              cells[static_cast<size_t>((bottom + 1) * kScreenCols + c)] &
              0xFF),
          0x08);
    }
  }

  TypicalScreen() {
    window(2, 8, 10, 68, 0x1E, 0x1F);
    text(2, 30, " Tarvo ", 0x4F);
    text(4, 12, "Runs a command at a chosen time of day", 0x1F);
    text(6, 12, "Just As You Would From Dos", 0x1B);
    window(13, 4, 21, 74, 0x70, 0x70);
    text(15, 6, "Current time: 12:34:56   Date: 2024-05-17", 0x70);
    text(17, 6, "Start time (HH:MM:SS): 23:00:00", 0x70);
    text(23, 0, "Computer's Current Time Now 12:34:56", 0x0E);
  }

  PcScreen view() const {
    PcScreen screen{};
    screen.cells = cells.data();
    screen.rows = kStandardRows;
    screen.cols = kScreenCols;
    screen.touched = touched.data();
    screen.cursorShape = kCursorOff;
    screen.charHeight = 16;
    return screen;
  }
};

TerminalCaps loadCaps() {
  TerminfoValues values;
  if (!readTerminfoEntry("xterm-256color", values)) {
    fprintf(stderr, "no xterm-256color terminfo entry\n");
    return TerminalCaps{};
  }
  return capsFrom(values, true);
}

const TerminalCaps& benchCaps() {
  static const TerminalCaps caps = loadCaps();
  return caps;
}

bool isBlank(uint8_t ch) { return ch == 0x00 || ch == 0x20 || ch == 0xFF; }

// The fewest bytes any renderer needs to bring a terminal showing `before`
// (all of it unknown when null) to `after`, on these capabilities.
size_t lowerBound(const TerminalCaps& caps, const TypicalScreen* before,
                  const TypicalScreen& after) {
  static constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  size_t bytes = 0;
  // On a known terminal the colours in force are assumed to suit the first
  // changed cell.
  int foreground = -2;
  int background = -2;
  for (int r = 0; r < kStandardRows; ++r) {
    bool inRun = false;
    for (int c = 0; c < kScreenCols; ++c) {
      const size_t i = static_cast<size_t>(r * kScreenCols + c);
      const uint16_t cell = after.cells[i];
      if (before != nullptr && before->cells[i] == cell) {
        inRun = false;
        continue;
      }
      if (!inRun) bytes += caps.moveTo(r, c).size();
      inRun = true;
      const uint8_t ch = static_cast<uint8_t>(cell & 0xFF);
      const int attr = cell >> 8;
      const int fg = kAnsi[attr & 7] + ((attr & 8) ? 8 : 0);
      const int bg = kAnsi[(attr >> 4) & 7];
      if (before != nullptr && foreground == -2) {
        foreground = fg;
        background = bg;
      }
      if (!isBlank(ch) && fg != foreground) {
        bytes += caps.setForeground(fg).size();
        foreground = fg;
      }
      if (bg != background) {
        bytes += caps.setBackground(bg).size();
        background = bg;
      }
      bytes += strlen(sharedHost::cp437ToUtf8(ch));
    }
  }
  return bytes;
}

void BM_FullFrame(benchmark::State& state) {
  const TerminalCaps caps = benchCaps();
  if (!caps.moveTo) {
    state.SkipWithError("no terminfo");
    return;
  }
  TypicalScreen screen;
  ScreenRenderer renderer(caps);
  renderer.setTerminalSize(kStandardRows, 120);
  size_t bytes = 0;
  for (auto _ : state) {
    renderer.forget();
    std::string out = renderer.render(screen.view());
    bytes = out.size();
    benchmark::DoNotOptimize(out);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["lower_bound"] =
      static_cast<double>(lowerBound(caps, nullptr, screen));
}
BENCHMARK(BM_FullFrame);

// The clock line ticking: two digits change, one run.
void BM_OneRunChange(benchmark::State& state) {
  const TerminalCaps caps = benchCaps();
  if (!caps.moveTo) {
    state.SkipWithError("no terminfo");
    return;
  }
  TypicalScreen screen;
  TypicalScreen previous = screen;
  ScreenRenderer renderer(caps);
  renderer.setTerminalSize(kStandardRows, 120);
  renderer.render(screen.view());
  size_t bytes = 0;
  int second = 56;
  for (auto _ : state) {
    previous.cells = screen.cells;
    second = (second + 1) % 60;
    const char digits[3] = {static_cast<char>('0' + second / 10),
                            static_cast<char>('0' + second % 10), '\0'};
    screen.text(23, 34, digits, 0x0E);
    std::string out = renderer.render(screen.view());
    bytes = out.size();
    benchmark::DoNotOptimize(out);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["lower_bound"] =
      static_cast<double>(lowerBound(caps, &previous, screen));
}
BENCHMARK(BM_OneRunChange);

void BM_Unchanged(benchmark::State& state) {
  const TerminalCaps caps = benchCaps();
  if (!caps.moveTo) {
    state.SkipWithError("no terminfo");
    return;
  }
  TypicalScreen screen;
  ScreenRenderer renderer(caps);
  renderer.setTerminalSize(kStandardRows, 120);
  renderer.render(screen.view());
  for (auto _ : state) {
    std::string out = renderer.render(screen.view());
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_Unchanged);

}  // namespace

BENCHMARK_MAIN();
