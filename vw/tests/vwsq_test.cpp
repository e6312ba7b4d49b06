// The memory-aware entry points: with the console's heap holding all free
// memory, VwStart and VwOpen hand back exactly what the window system is
// about to take, and nothing when the size check fails.

#include <gtest/gtest.h>
#include <stdint.h>

#include <vector>

#include "console/services.h"
#include "test_support/program_start.h"
#include "vw/tests/table_support.h"

namespace {

// The heap gives memory back in whole paragraphs.
int32_t RoundedToParagraphs(int32_t bytes) { return (bytes + 15) / 16 * 16; }

// A shrink by 0 serves as the reading of the heap's size; the tests subtract a later reading from
// an earlier one to get the bytes a call gave to DOS.
int32_t HeapBytes() { return shrinkHeap(0); }

class VwsqTest : public ::testing::Test {
 protected:
  // The window system's state is global, so each test begins from a freshly started program with
  // no window system running.
  void SetUp() override { startProgram(SimConfig{}); }
};

TEST_F(VwsqTest, TheHeapStartsWithEverything) {
  EXPECT_EQ(largestFreeBlock(), 0);
  // No status code is -99, so a call that forgets to write its status fails the check.
  int16_t status = -99;
  VwInit(25, 80, status);
  EXPECT_EQ(status, 2) << "without VwStart DOS has nothing to give";
}

TEST_F(VwsqTest, StartGivesBackTwoScreenBuffers) {
  struct Case {
    int16_t rows, cols;
    int32_t givenBack;
  };
  // One buffer of 25 x 80 needs 25 * 80 * 2 + 16 = 4016 bytes, and the screen window and composite
  // buffers together 8032. For 43 rows it is 2 * 6896 = 13792. Both are whole paragraphs already,
  // so no rounding is applied.
  const Case cases[] = {{25, 80, 8032}, {43, 80, 13792}};
  for (const Case& c : cases) {
    // Restarted for each case, since a second VwStart in a running system would be refused with
    // kVwInitAlreadyRunning.
    startProgram(SimConfig{});
    const int32_t heap = HeapBytes();
    int16_t status = -99;
    VwStart(c.rows, c.cols, status);
    EXPECT_EQ(status, 0) << c.rows;
    EXPECT_EQ(heap - HeapBytes(), c.givenBack) << c.rows;
    // Both blocks used it up: nothing was given back beyond what they took.
    EXPECT_EQ(largestFreeBlock(), 0) << c.rows;
    EXPECT_NE(vw.inUse[0], 0);
  }
}

TEST_F(VwsqTest, OpenGivesBackOneBuffer) {
  struct Case {
    int16_t rows, cols, top, left, bottom, right;
    int32_t givenBack;
  };
  // The scheduler's banner and input windows.
  const Case cases[] = {{15, 75, 2, 9, 5, 72, 2266},
                        {20, 70, 4, 7, 15, 72, 2816}};
  for (const Case& c : cases) {
    startProgram(SimConfig{});
    int16_t status = -99;
    VwStart(25, 80, status);
    ASSERT_EQ(status, 0);
    const int32_t heap = HeapBytes();
    int16_t handle = -99;
    VwOpen(c.rows, c.cols, c.top, c.left, c.bottom, c.right, handle, status);
    EXPECT_EQ(status, 0) << c.rows << "x" << c.cols;
    EXPECT_EQ(handle, 1);
    // 15 x 75 needs 2266 bytes, which is not a multiple of 16 and rounds up to 2272; 2816 for 20 x
    // 70 is exactly 176 paragraphs and stays.
    EXPECT_EQ(heap - HeapBytes(), RoundedToParagraphs(c.givenBack));
    EXPECT_EQ(largestFreeBlock(), 0);
  }
}

TEST_F(VwsqTest, TheSchedulersWindowsOpenOneAfterTheOther) {
  int16_t status = -99;
  VwStart(25, 80, status);
  ASSERT_EQ(status, 0);
  int16_t banner = -99;
  int16_t input = -99;
  VwOpen(15, 75, 2, 9, 5, 72, banner, status);
  EXPECT_EQ(status, 0);
  VwOpen(20, 70, 4, 7, 15, 72, input, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(banner, 1);
  EXPECT_EQ(input, 2);
  // Bottom first: the screen window, then each window above those opened before it.
  EXPECT_EQ(ZOrder(), (std::vector<int>{0, 1, 2}));
}

TEST_F(VwsqTest, RefusedSizesGiveNothingBack) {
  struct Case {
    int16_t rows, cols;
  };
  // 181 x 181 fits a block that VwCreate would take, but not the size check.
  const Case cases[] = {{0, 80},  {25, 0},    {256, 80},
                        {-1, 80}, {181, 181}, {255, 255}};
  int16_t status = -99;
  VwStart(25, 80, status);
  ASSERT_EQ(status, 0);
  for (const Case& c : cases) {
    const int32_t heap = HeapBytes();
    int16_t handle = 77;
    status = -99;
    VwOpen(c.rows, c.cols, 1, 1, 5, 5, handle, status);
    EXPECT_EQ(status, kVwSizeRefused) << c.rows << "x" << c.cols;
    // VwCreate writes the handle as soon as it finds a free one, even if it then refuses the size,
    // so a surviving 77 shows the refusal came before VwCreate was called.
    EXPECT_EQ(handle, 77);
    EXPECT_EQ(HeapBytes(), heap);
  }
  EXPECT_EQ(ZOrder(), std::vector<int>{0});
}

TEST_F(VwsqTest, RefusedStartSizesLeaveTheSystemStopped) {
  const int16_t sizes[][2] = {{0, 80}, {25, 256}, {181, 181}, {-5, -5}};
  for (const auto& size : sizes) {
    startProgram(SimConfig{});
    const int32_t heap = HeapBytes();
    int16_t status = -99;
    VwStart(size[0], size[1], status);
    // 181 x 181 takes 65522 bytes of cells, over the size check's limit of FFE0h (65504), although
    // each dimension is within 1–255.
    EXPECT_EQ(status, kVwSizeRefused) << size[0] << "x" << size[1];
    EXPECT_EQ(HeapBytes(), heap);
    EXPECT_EQ(vw.inUse[0], 0);
  }
}

TEST_F(VwsqTest, CreatesOwnRefusalsComeAfterTheMemoryIsBack) {
  struct Case {
    bool started;
    int16_t top, bottom;
    int16_t status;
  };
  const Case cases[] = {
      {true, 5, 2, kVwCreateBadDimension},  // bottom above top
      {true, 0, 2, kVwCreateBadDimension},
      {false, 2, 5, kVwCreateNotRunning},
  };
  for (const Case& c : cases) {
    startProgram(SimConfig{});
    int16_t status = -99;
    if (c.started) {
      VwStart(25, 80, status);
      ASSERT_EQ(status, 0);
    }
    const int32_t heap = HeapBytes();
    // Not checked afterwards, because VwCreate may write a handle even when it refuses the
    // rectangle.
    int16_t handle = -99;
    VwOpen(15, 75, c.top, 9, c.bottom, 72, handle, status);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(heap - HeapBytes(), RoundedToParagraphs(2266))
        << "what was given back stays with DOS";
    // No window claimed the block, unlike after a successful VwOpen, where nothing is left free.
    EXPECT_GT(largestFreeBlock(), 0);
  }
}

TEST_F(VwsqTest, FullTablePassesCreatesStatusThrough) {
  int16_t status = -99;
  VwStart(25, 80, status);
  ASSERT_EQ(status, 0);
  int16_t handle = -99;
  // Takes every handle from 1 to 15; the tiny buffers keep memory from running out first.
  for (int i = 1; i <= 15; ++i) {
    VwOpen(2, 2, 1, 1, 2, 2, handle, status);
    ASSERT_EQ(status, 0);
  }
  handle = 77;
  VwOpen(2, 2, 1, 1, 2, 2, handle, status);
  // The 2 x 2 size passes the size check, so this status can only come from VwCreate.
  EXPECT_EQ(status, kVwCreateNoSlot);
  EXPECT_EQ(handle, 77);
  EXPECT_TRUE(ZOrderIsSound());
}

TEST_F(VwsqTest, ShutdownGivesTheBuffersToDos) {
  int16_t status = -99;
  VwStart(25, 80, status);
  int16_t handle = -99;
  VwOpen(15, 75, 2, 9, 5, 72, handle, status);
  ASSERT_EQ(status, 0);
  // Frees three blocks, of 251, 251 and 142 paragraphs; the sum expected below also needs them to
  // join into one.
  VwShutdown();
  // 8032 + 2272 bytes: 502 + 142 paragraphs, one free block less its header.
  EXPECT_EQ(largestFreeBlock(), 502 + 142 - 1);
}

}  // namespace
