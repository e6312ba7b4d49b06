// VwRefresh against the two things it can be measured by: a plain copy of
// the 4,000-byte composite (the least any refresh must do) and the ncurses
// panel library composing the same fifteen windows.
//
// The window system runs on the simulated PC, so the figure includes the
// machine's video-memory bookkeeping but no terminal output.

#include <benchmark/benchmark.h>
#include <panel.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "hosts/sim/sim_host.h"
#include "test_support/program_start.h"
#include "vw/vw.h"

namespace {

constexpr int kWindows = 15;
// The cascade of fifteen windows: each view 6 × 24, one row down and three
// columns right of the one before, all within VwMove's bounds.
constexpr int kViewRows = 6;
constexpr int kViewCols = 24;

Text TextOf(const std::string& s) {
  return Text{reinterpret_cast<const uint8_t*>(s.data()),
              static_cast<uint16_t>(s.size())};
}

bool StartWindowSystem() {
  startProgram(SimConfig{});
  int16_t status = -1;
  VwStart(kStandardRows, kScreenCols, status);
  return status == 0;
}

int16_t OpenWindow(int16_t rows, int16_t cols, int16_t top, int16_t left,
                   int16_t bottom, int16_t right) {
  int16_t handle = 0;
  int16_t status = -1;
  VwOpen(rows, cols, top, left, bottom, right, handle, status);
  return status == 0 ? handle : -1;
}

void Fill(int16_t handle, int rows) {
  for (int i = 0; i < rows; ++i) {
    VwPrintLine(handle, TextOf("The quick brown fox jumps over the lazy dog " +
                               std::to_string(i)));
  }
}

// The scheduler's banner and input windows as the program dresses them.
bool SetUpSchedulerWindows() {
  if (!StartWindowSystem()) return false;
  const int16_t banner = OpenWindow(15, 75, 2, 9, 5, 72);
  if (banner < 0) return false;
  VwColor(banner, 14, 1);
  VwClear(banner);
  Fill(banner, 4);
  VwBorder(banner, 2, 15, 1);
  VwTitle(banner, TextOf(" TARVO "), 14, 4);
  const int16_t input = OpenWindow(20, 70, 4, 7, 15, 72);
  if (input < 0) return false;
  VwColor(input, 15, 4);
  VwClear(input);
  Fill(input, 12);
  VwBorder(input, 4, 15, 4);
  VwTitle(input, TextOf(" Event "), 15, 1);
  return true;
}

bool SetUpFifteenWindows() {
  if (!StartWindowSystem()) return false;
  for (int k = 0; k < kWindows; ++k) {
    const int16_t top = static_cast<int16_t>(2 + k);
    const int16_t left = static_cast<int16_t>(2 + 3 * k);
    const int16_t h = OpenWindow(kViewRows, kViewCols, top, left,
                                 static_cast<int16_t>(top + kViewRows - 1),
                                 static_cast<int16_t>(left + kViewCols - 1));
    if (h < 0) return false;
    VwColor(h, static_cast<int16_t>(k % 15 + 1), static_cast<int16_t>(k % 8));
    VwClear(h);
    Fill(h, kViewRows);
    VwBorder(h, static_cast<int16_t>(k % 4 + 1), 15, 1);
    VwTitle(h, TextOf("Window " + std::to_string(k + 1)), 14, 4);
    VwShadow(h, TextOf("\xB1"), 8, 0);
  }
  return true;
}

void BM_VwRefreshSchedulerWindows(benchmark::State& state) {
  if (!SetUpSchedulerWindows()) {
    state.SkipWithError("window system did not start");
    return;
  }
  for (auto _ : state) {
    VwRefresh();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_VwRefreshSchedulerWindows);

void BM_VwRefreshFifteenWindows(benchmark::State& state) {
  if (!SetUpFifteenWindows()) {
    state.SkipWithError("window system did not start");
    return;
  }
  for (auto _ : state) {
    VwRefresh();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_VwRefreshFifteenWindows);

void BM_MemcpyComposite(benchmark::State& state) {
  static uint16_t composite[kStandardRows * kScreenCols];
  static uint16_t video[kStandardRows * kScreenCols];
  for (int i = 0; i < kStandardRows * kScreenCols; ++i) {
    composite[i] = static_cast<uint16_t>(0x0720 + i);
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(composite);
    memcpy(video, composite, sizeof video);
    benchmark::DoNotOptimize(video);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MemcpyComposite);

// The same cascade in ncurses panels (a window of 8 × 26 holds the 6 × 24
// view and its box; panels have no shadows). Every window is touched before
// the update, so the library recomposes all of them as VwRefresh does,
// into a terminal that writes to /dev/null.
void BM_NcursesPanelsFifteenWindows(benchmark::State& state) {
  setenv("TERM", "xterm-256color", 0);
  FILE* out = fopen("/dev/null", "w");
  FILE* in = fopen("/dev/null", "r");
  SCREEN* screen = newterm(nullptr, out, in);
  if (screen == nullptr) {
    state.SkipWithError("newterm failed");
    return;
  }
  set_term(screen);
  resizeterm(kStandardRows, kScreenCols);
  start_color();
  WINDOW* windows[kWindows];
  PANEL* panels[kWindows];
  for (int k = 0; k < kWindows; ++k) {
    init_pair(static_cast<short>(k + 1), static_cast<short>(k % 8),
              static_cast<short>((k + 1) % 8));
    windows[k] = newwin(kViewRows + 2, kViewCols + 2, 1 + k, 1 + 3 * k);
    wbkgd(windows[k], COLOR_PAIR(k + 1));
    box(windows[k], 0, 0);
    mvwaddstr(windows[k], 0, 2, ("Window " + std::to_string(k + 1)).c_str());
    for (int i = 0; i < kViewRows; ++i) {
      mvwaddnstr(windows[k], 1 + i, 1,
                 "The quick brown fox jumps over the lazy dog", kViewCols);
    }
    panels[k] = new_panel(windows[k]);
  }
  update_panels();
  doupdate();
  for (auto _ : state) {
    for (int k = 0; k < kWindows; ++k) touchwin(windows[k]);
    update_panels();
    doupdate();
  }
  for (int k = kWindows - 1; k >= 0; --k) {
    del_panel(panels[k]);
    delwin(windows[k]);
  }
  endwin();
  delscreen(screen);
  fclose(out);
  fclose(in);
}
BENCHMARK(BM_NcursesPanelsFifteenWindows);

}  // namespace

BENCHMARK_MAIN();
