// Records a whole run of the program on the simulated PC as the terminal
// would see it: every frame (a show that changed video memory or the
// cursor) as a snapshot of video memory, with its kind, for
// frame_replay.cpp to replay through the terminal renderer and through
// ncurses.
//
//   tarvo_run_recorder [--trace] FILE   (--trace: one line a frame)
//
// The run: the banner, a start time 40 s ahead and a command typed into
// the input window, the wait with its clock line, the launch. Frames are
// paced as the terminal host paces them (70 a second). A few frames are
// also marked to be replayed as full redraws (the terminal forgotten), as
// after a resize or a stop.
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "app/tarvo.h"
#include "bench/frame_record.h"
#include "hosts/shared/pacing.h"
#include "hosts/sim/sim_host.h"
#include "machine/machine.h"
#include "test_support/program_start.h"

namespace {

constexpr auto kTerminalFrameMicros =
    static_cast<uint32_t>(sharedHost::kFrameIntervalNs / 1000);
constexpr uint32_t kTimeTick = 120;     // the start time is typed from here
constexpr uint32_t kCommandTick = 147;  // ... and the command
// Frames closer than this to the one before or after are animation steps.
constexpr uint64_t kAnimationGapMicros = 40000;
// A typed character is echoed within a tick of its key.
constexpr uint32_t kEchoTicks = 1;
// The clock line's row (0-based), alone in a clock tick's frame; the
// status lines are the rows above and below it.
constexpr int kClockRow = 11;

struct Shown {
  RecordedFrame frame;
  uint64_t micros = 0;
  uint32_t tick = 0;
  int changedCells = 0;
  int changedRows = 0;
  bool onlyClockRow = false;
  bool onlyStatusRows = false;
};

void typeLine(std::vector<SimKey>& keys, uint32_t tick, const char* text,
              std::vector<uint32_t>& keyTicks) {
  for (const char* p = text; *p != '\0'; ++p) {
    keyTicks.push_back(tick);
    keys.push_back({tick++, static_cast<uint16_t>(static_cast<uint8_t>(*p))});
  }
  keyTicks.push_back(tick);
  keys.push_back({tick, kKeyEnter});
}

RecordedFrame snapshot() {
  const PcScreen screen = pcScreen();
  RecordedFrame frame;
  frame.rows = screen.rows;
  frame.cols = screen.cols;
  frame.mono = screen.mono;
  frame.cursorRow = screen.cursorRow;
  frame.cursorCol = screen.cursorCol;
  frame.cursorShape = screen.cursorShape;
  frame.charHeight = screen.charHeight;
  const size_t count = static_cast<size_t>(screen.rows) * screen.cols;
  frame.cells.assign(screen.cells, screen.cells + count);
  frame.touched.assign(screen.touched, screen.touched + count);
  return frame;
}

bool sameScreen(const RecordedFrame& a, const RecordedFrame& b) {
  return a.cells == b.cells && a.touched == b.touched &&
         a.cursorRow == b.cursorRow && a.cursorCol == b.cursorCol &&
         a.cursorShape == b.cursorShape && a.rows == b.rows && a.mono == b.mono;
}

void noteChanges(Shown& now, const RecordedFrame* before) {
  const RecordedFrame& f = now.frame;
  std::vector<bool> rowChanged(f.rows, false);
  for (size_t i = 0; i < f.cells.size(); ++i) {
    const bool changed =
        before == nullptr || before->cells.size() != f.cells.size() ||
        before->cells[i] != f.cells[i] || before->touched[i] != f.touched[i];
    if (!changed) continue;
    ++now.changedCells;
    rowChanged[i / f.cols] = true;
  }
  for (int r = 0; r < f.rows; ++r) {
    if (rowChanged[static_cast<size_t>(r)]) ++now.changedRows;
  }
  now.onlyClockRow =
      now.changedRows == 1 && rowChanged[static_cast<size_t>(kClockRow)];
  now.onlyStatusRows = now.changedRows == 2 &&
                       rowChanged[static_cast<size_t>(kClockRow - 1)] &&
                       rowChanged[static_cast<size_t>(kClockRow + 1)];
}

}  // namespace

int main(int argc, char** argv) {
  const bool trace = argc == 3 && strcmp(argv[1], "--trace") == 0;
  if (argc != 2 && !trace) {
    fprintf(stderr, "usage: tarvo_run_recorder [--trace] FILE\n");
    return 2;
  }
  SimConfig config;
  config.year = 2026;
  config.month = 12;
  config.day = 20;
  config.hours = 12;
  config.minutes = 0;
  config.seconds = 0;
  config.hundredths = 0;
  config.showMicroseconds = kTerminalFrameMicros;
  config.limitSeconds = 60;
  std::vector<uint32_t> keyTicks;
  typeLine(config.keys, kTimeTick, "12:00:40", keyTicks);
  typeLine(config.keys, kCommandTick, "dir", keyTicks);
  loadProgram(config);

  std::vector<Shown> shown;
  auto record = [&shown] {
    Shown now;
    now.frame = snapshot();
    if (!shown.empty() && sameScreen(shown.back().frame, now.frame)) return;
    now.micros = simMicroseconds();
    now.tick = simTicks();
    noteChanges(now, shown.empty() ? nullptr : &shown.back().frame);
    shown.push_back(std::move(now));
  };
  simOnShow(record);
  // The last frame before the command runs is shown at the launch.
  simOnLaunch(record);
  // The clock line is written by a timer handler, which does not show: the
  // terminal host finds it at its next poll. A look once a tick is enough.
  uint32_t lookedAt = 0;
  simOnPoll([&record, &lookedAt] {
    if (simTicks() == lookedAt) return;
    lookedAt = simTicks();
    record();
  });
  simRun(tarvoStart);
  simOnShow(nullptr);
  simOnLaunch(nullptr);
  simOnPoll(nullptr);

  const uint32_t firstKey = keyTicks.front();
  const uint32_t lastKey = keyTicks.back();
  bool statusShown = false;
  std::vector<RecordedFrame> frames;
  for (size_t i = 0; i < shown.size(); ++i) {
    Shown& s = shown[i];
    const bool nearBefore =
        i > 0 && s.micros - shown[i - 1].micros < kAnimationGapMicros;
    const bool nearAfter = i + 1 < shown.size() &&
                           shown[i + 1].micros - s.micros < kAnimationGapMicros;
    bool typed = false;
    for (uint32_t key : keyTicks) {
      if (s.tick >= key && s.tick <= key + kEchoTicks) typed = true;
    }
    FrameKind kind = FrameKind::kOther;
    if (s.changedCells == 0) {
      kind = FrameKind::kOther;  // the cursor alone
    } else if (typed && s.changedCells <= 4) {
      kind = FrameKind::kTyped;
    } else if (s.onlyStatusRows && s.tick > lastKey) {
      kind = FrameKind::kStatus;
      statusShown = true;
    } else if (statusShown && s.onlyClockRow) {
      kind = FrameKind::kClock;
    } else if ((nearBefore || nearAfter) && s.tick < firstKey) {
      kind = FrameKind::kExplode;
    } else if ((nearBefore || nearAfter) && s.tick > lastKey && !statusShown) {
      kind = FrameKind::kCollapse;
    }
    s.frame.kind = kind;
    if (trace) {
      fprintf(stderr, "%zu tick %u at %llu us: %d cells in %d rows, %s\n", i,
              s.tick, static_cast<unsigned long long>(s.micros), s.changedCells,
              s.changedRows, frameKindName(kind));
    }
    frames.push_back(s.frame);
    // Full redraws of the screens a user sees longest: the banner, both
    // windows, and the wait.
    const bool lastOfAnimation = kind == FrameKind::kExplode && !nearAfter;
    const bool firstClock = kind == FrameKind::kClock &&
                            shown[i - 1].frame.kind != FrameKind::kClock;
    if (lastOfAnimation || firstClock) {
      RecordedFrame redraw = s.frame;
      redraw.kind = FrameKind::kFullRedraw;
      frames.push_back(redraw);
    }
  }
  if (!writeFrames(argv[argc - 1], frames)) {
    fprintf(stderr, "tarvo_run_recorder: cannot write %s\n", argv[argc - 1]);
    return 2;
  }
  int counts[kFrameKinds] = {};
  for (const RecordedFrame& f : frames) ++counts[static_cast<int>(f.kind)];
  printf("%zu frames:", frames.size());
  for (int k = 0; k < kFrameKinds; ++k) {
    printf(" %s %d", frameKindName(static_cast<FrameKind>(k)), counts[k]);
  }
  printf("\n");
  return 0;
}
