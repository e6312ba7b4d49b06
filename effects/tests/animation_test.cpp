// The explode and collapse animations, frame by frame: each VwRefresh shows
// one frame, and the simulated host tells us when one is shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "effects/effects.h"
#include "hosts/sim/sim_host.h"
#include "test_support/program_start.h"
#include "vw/vw.h"

namespace {

// What a window's view was at one refresh. A refused query leaves the
// zeros, so a closed window reads as all zero.
struct Frame {
  int16_t rows, cols, row, col;
  bool operator==(const Frame&) const = default;
};

void PrintTo(const Frame& f, std::ostream* os) {
  *os << f.rows << "x" << f.cols << " at " << f.row << "," << f.col;
}

constexpr Frame kClosed{0, 0, 0, 0};

// The run's state: simRun takes a plain function, so the test body and what
// it records live here.
struct RunState {
  std::function<void()> body;
  int16_t watched = 0;  // handle whose view each refresh records
  bool recording = false;
  std::vector<Frame> frames;
};
RunState run;

void RecordFrame() {
  if (!run.recording) return;
  Frame f{0, 0, 0, 0};
  VwGetView(run.watched, f.rows, f.cols);
  VwGetPosition(run.watched, f.row, f.col);
  run.frames.push_back(f);
}

class AnimationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    run = RunState{};
    startProgram(SimConfig{});
    simOnShow(RecordFrame);
  }

  // Runs `body` on the simulated PC with the window system started on a
  // blank 25-row screen.
  void Start(std::function<void()> body) {
    run.body = std::move(body);
    int result = simRun([] {
      int16_t status = -1;
      VwStart(25, 80, status);
      ASSERT_EQ(status, 0);
      VwColor(0, 7, 0);
      VwClear(0);
      run.body();
    });
    ASSERT_EQ(result, kSimReturned);
  }

  static int16_t Open(int16_t bufferRows, int16_t bufferCols, int16_t top,
                      int16_t left, int16_t viewRows, int16_t viewCols) {
    int16_t handle = -1, status = -1;
    VwOpen(bufferRows, bufferCols, top, left,
           static_cast<int16_t>(top + viewRows - 1),
           static_cast<int16_t>(left + viewCols - 1), handle, status);
    EXPECT_EQ(status, 0);
    return handle;
  }

  // Frames shown while `animate` runs on `handle`.
  static void Record(int16_t handle, void (*animate)(int16_t)) {
    run.watched = handle;
    run.frames.clear();
    run.recording = true;
    animate(handle);
    run.recording = false;
  }
};

struct AnimationCase {
  const char* name;
  int16_t bufferRows, bufferCols, top, left, viewRows, viewCols;
  std::vector<Frame> explode;   // every refresh of ExplodeWindow
  std::vector<Frame> collapse;  // every refresh of CollapseWindow
};

// The scheduler's two windows in full, and the two smallest shapes.
const std::vector<AnimationCase>& Cases() {
  static const std::vector<AnimationCase> cases = {
      {"banner",
       15,
       75,
       2,
       9,
       4,
       64,
       {{1, 1, 4, 41},
        {3, 5, 3, 39},
        {4, 9, 2, 37},
        {4, 13, 2, 35},
        {4, 17, 2, 33},
        {4, 21, 2, 31},
        {4, 25, 2, 29},
        {4, 29, 2, 27},
        {4, 33, 2, 25},
        {4, 37, 2, 23},
        {4, 41, 2, 21},
        {4, 45, 2, 19},
        {4, 49, 2, 17},
        {4, 53, 2, 15},
        {4, 57, 2, 13},
        {4, 61, 2, 11},
        {4, 64, 2, 9}},
       {{4, 64, 2, 9},
        {2, 60, 3, 11},
        {1, 56, 4, 13},
        {1, 52, 4, 15},
        {1, 48, 4, 17},
        {1, 44, 4, 19},
        {1, 40, 4, 21},
        {1, 36, 4, 23},
        {1, 32, 4, 25},
        {1, 28, 4, 27},
        {1, 24, 4, 29},
        {1, 20, 4, 31},
        {1, 16, 4, 33},
        {1, 12, 4, 35},
        {1, 8, 4, 37},
        {1, 4, 4, 39},
        kClosed}},
      {"input",
       20,
       70,
       4,
       7,
       12,
       66,
       {{1, 1, 10, 40},
        {3, 5, 9, 38},
        {5, 9, 8, 36},
        {7, 13, 7, 34},
        {9, 17, 6, 32},
        {11, 21, 5, 30},
        {12, 25, 4, 28},
        {12, 29, 4, 26},
        {12, 33, 4, 24},
        {12, 37, 4, 22},
        {12, 41, 4, 20},
        {12, 45, 4, 18},
        {12, 49, 4, 16},
        {12, 53, 4, 14},
        {12, 57, 4, 12},
        {12, 61, 4, 10},
        {12, 65, 4, 8},
        {12, 66, 4, 7}},
       {{12, 66, 4, 7},
        {10, 62, 5, 9},
        {8, 58, 6, 11},
        {6, 54, 7, 13},
        {4, 50, 8, 15},
        {2, 46, 9, 17},
        {1, 42, 10, 19},
        {1, 38, 10, 21},
        {1, 34, 10, 23},
        {1, 30, 10, 25},
        {1, 26, 10, 27},
        {1, 22, 10, 29},
        {1, 18, 10, 31},
        {1, 14, 10, 33},
        {1, 10, 10, 35},
        {1, 6, 10, 37},
        {1, 2, 10, 39},
        kClosed}},
      {"one cell",
       1,
       1,
       7,
       20,
       1,
       1,
       {{1, 1, 7, 20}, {1, 1, 7, 20}},
       {{1, 1, 7, 20}, kClosed}},
      {"two by three",
       2,
       3,
       7,
       20,
       2,
       3,
       {{1, 1, 8, 21}, {2, 3, 7, 20}},
       {{2, 3, 7, 20}, kClosed}},
  };
  return cases;
}

TEST_F(AnimationTest, FramesFollowTheTable) {
  for (const AnimationCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    SetUp();
    Start([&c] {
      const AnimationCase& k = c;
      int16_t handle = Open(k.bufferRows, k.bufferCols, k.top, k.left,
                            k.viewRows, k.viewCols);
      Record(handle, ExplodeWindow);
      EXPECT_EQ(run.frames, k.explode) << "explode";
      Record(handle, CollapseWindow);
      EXPECT_EQ(run.frames, k.collapse) << "collapse";
    });
  }
}

// Frame count, centring and staying inside the entry rectangle, for shapes
// with odd and even sides, either side the longer one, and the largest views
// VwMove still places.
TEST_F(AnimationTest, FramesStayCentredInsideTheView) {
  struct Shape {
    int16_t rows, cols;
  };
  static const Shape shapes[] = {{5, 5},  {3, 20},  {10, 3}, {7, 9},
                                 {8, 79}, {23, 78}, {1, 40}, {24, 1}};
  for (const Shape& s : shapes) {
    SCOPED_TRACE(testing::Message() << s.rows << "x" << s.cols);
    SetUp();
    Start([shape = s] {
      const int16_t top = static_cast<int16_t>(1 + (24 - shape.rows) / 2);
      const int16_t left = static_cast<int16_t>(1 + (80 - shape.cols) / 2);
      const int16_t handle =
          Open(shape.rows, shape.cols, top, left, shape.rows, shape.cols);
      const int n = std::max({shape.rows / 2, (shape.cols / 2 + 1) / 2, 1});
      const Frame whole{shape.rows, shape.cols, top, left};
      const Frame centre{1, 1, static_cast<int16_t>(top + shape.rows / 2),
                         static_cast<int16_t>(left + shape.cols / 2)};

      Record(handle, ExplodeWindow);
      ASSERT_EQ(run.frames.size(), static_cast<size_t>(n + 1));
      EXPECT_EQ(run.frames.front(), centre);
      EXPECT_EQ(run.frames.back(), whole);
      std::vector<Frame> grown = run.frames;

      Record(handle, CollapseWindow);
      ASSERT_EQ(run.frames.size(), static_cast<size_t>(n + 1));
      EXPECT_EQ(run.frames.front(), whole);
      EXPECT_EQ(run.frames.back(), kClosed);
      grown.pop_back();
      std::vector<Frame> shrunk(run.frames.begin(), run.frames.end() - 1);

      for (const std::vector<Frame>* frames : {&grown, &shrunk}) {
        for (const Frame& f : *frames) {
          SCOPED_TRACE(testing::PrintToString(f));
          EXPECT_GE(f.rows, 1);
          EXPECT_GE(f.cols, 1);
          EXPECT_GE(f.row, top);
          EXPECT_GE(f.col, left);
          EXPECT_LE(f.row + f.rows, top + shape.rows);
          EXPECT_LE(f.col + f.cols, left + shape.cols);
        }
      }
    });
  }
}

// The screen window is refused by every placement call, so its frames all
// show it unchanged: 20 frames on 25 × 80, one refresh more after them.
TEST_F(AnimationTest, ScreenWindowAnimatesWithoutChanging) {
  Start([] {
    const std::vector<Frame> unchanged(21, Frame{25, 80, 1, 1});
    Record(0, ExplodeWindow);
    EXPECT_EQ(run.frames, unchanged) << "explode";
    Record(0, CollapseWindow);
    EXPECT_EQ(run.frames, unchanged) << "collapse";
    int16_t top = -1;
    VwTopWindow(top);
    EXPECT_EQ(top, 0);
  });
}

// A handle that names no window: one frame and the closing refresh, and the
// window that is open is left as it was.
TEST_F(AnimationTest, InvalidHandleRefreshesTwiceAndChangesNothing) {
  Start([] {
    const int16_t open = Open(5, 10, 3, 3, 5, 10);
    for (int16_t bad :
         {int16_t{7}, int16_t{15}, int16_t{16}, int16_t{-1}, int16_t{999}}) {
      SCOPED_TRACE(bad);
      for (void (*animate)(int16_t) : {ExplodeWindow, CollapseWindow}) {
        run.watched = open;
        run.frames.clear();
        run.recording = true;
        animate(bad);
        run.recording = false;
        EXPECT_EQ(run.frames, std::vector<Frame>(2, Frame{5, 10, 3, 3}));
      }
    }
  });
}

// A view larger than its buffer (VwCreate takes it) cannot be set again once
// the animation has shrunk it, so the window is shown as it is instead.
TEST_F(AnimationTest, ViewLargerThanItsBufferIsShownWithoutAnimation) {
  Start([] {
    const Frame whole{10, 30, 5, 20};
    for (const Frame buffer :
         {Frame{2, 4, 0, 0}, Frame{12, 4, 0, 0}, Frame{2, 40, 0, 0}}) {
      SCOPED_TRACE(testing::PrintToString(buffer));
      const int16_t handle = Open(buffer.rows, buffer.cols, whole.row,
                                  whole.col, whole.rows, whole.cols);
      Record(handle, ExplodeWindow);
      EXPECT_EQ(run.frames, std::vector<Frame>{whole});
      Frame after{0, 0, 0, 0};
      VwGetView(handle, after.rows, after.cols);
      VwGetPosition(handle, after.row, after.col);
      EXPECT_EQ(after, whole);
      VwClose(handle);
    }
  });
}

std::string Row(int row, int from, int count) {
  return simRowText(row).substr(static_cast<size_t>(from - 1),
                                static_cast<size_t>(count));
}

// The animations move and resize the view only: afterwards the window shows
// the same text, frame and title in the same place, and keeps its place in
// the z-order.
TEST_F(AnimationTest, ExplodeKeepsContentsDecorationAndOrder) {
  Start([] {
    const int16_t lower = Open(6, 20, 5, 10, 4, 16);
    VwBorder(lower, 1, 14, 1);
    VwTitle(lower, textOf("[ Low ]"), 14, 1);
    VwColor(lower, 15, 1);
    VwClear(lower);
    VwPrintLine(lower, textOf("first line"));
    VwPrintLine(lower, textOf("second"));
    const int16_t upper = Open(3, 10, 15, 50, 3, 10);
    VwBorder(upper, 2, 15, 4);

    ExplodeWindow(lower);
    int16_t top = -1;
    VwTopWindow(top);
    EXPECT_EQ(top, upper);
    int16_t frame = 0, fg = 0, bg = 0;
    VwGetBorder(lower, frame, fg, bg);
    EXPECT_EQ(frame, 1);
    int16_t viewRow = 0, viewCol = 0;
    VwGetViewOrigin(lower, viewRow, viewCol);
    EXPECT_EQ(viewRow, 1);
    EXPECT_EQ(viewCol, 1);

    // Frame style 1 is the single line.
    EXPECT_EQ(Row(4, 9, 18),
              "\xDA\xC4[ Low ]\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF");
    EXPECT_EQ(Row(5, 9, 18),
              "\xB3"
              "first line      \xB3");
    EXPECT_EQ(Row(6, 9, 18),
              "\xB3"
              "second          \xB3");
    EXPECT_EQ(simAttr(5, 10), 0x1F);
    EXPECT_EQ(simAttr(5, 9), 0x1E);

    CollapseWindow(lower);
    for (int row = 4; row <= 9; ++row) {
      EXPECT_EQ(Row(row, 9, 18), std::string(18, ' ')) << "row " << row;
      EXPECT_EQ(simAttr(row, 12), 0x07) << "row " << row;
    }
    // The slot is free: the handle names nothing any more.
    int16_t rows = -1, cols = -1;
    VwGetView(lower, rows, cols);
    EXPECT_EQ(rows, -1);
    EXPECT_EQ(cols, -1);
    VwTopWindow(top);
    EXPECT_EQ(top, upper);
  });
}

}  // namespace
