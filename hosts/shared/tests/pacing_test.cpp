// How hosts pace what they show: the halt of a poll, frames and the bell.
#include "hosts/shared/pacing.h"

#include <gtest/gtest.h>

namespace sharedHost {
namespace {

TEST(Halt, UntilTheFirstNews) {
  constexpr int64_t ms = kNanosPerMilli;
  struct Case {
    const char* what;
    uint16_t waitMs;
    int64_t toTick, toHostNews, toFrame, toHalfSecond;
    int64_t halt;
  };
  const Case cases[] = {
      {"the tick", 1000, 40 * ms, -1, -1, 300 * ms, 40 * ms},
      {"the wait", 10, 40 * ms, -1, -1, 300 * ms, 10 * ms},
      {"the host's news", 1000, 40 * ms, 25 * ms, -1, 300 * ms, 25 * ms},
      {"the host's news due", 1000, 40 * ms, 0, -1, 300 * ms, 0},
      {"the frame", 1000, 40 * ms, 25 * ms, 3 * ms, 300 * ms, 3 * ms},
      {"a frame due", 1000, 40 * ms, -1, 0, 300 * ms, 0},
      {"the half second", 1000, 40 * ms, 25 * ms, 14 * ms, 2 * ms, 2 * ms},
      {"a tick due", 1000, 0, 25 * ms, 14 * ms, 2 * ms, 0},
      {"the longest wait", 65535, 55 * ms, -1, -1, 500 * ms, 55 * ms},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(
        haltNanos(c.waitMs, c.toTick, c.toHostNews, c.toFrame, c.toHalfSecond),
        c.halt)
        << c.what;
  }
}

// Frames whose slot-waits are rounded up to whole milliseconds still come
// 70 a second: a frame written just after its slot counts from the slot.
TEST(Pacing, AFrameJustAfterItsSlotCountsFromTheSlot) {
  constexpr int64_t ms = kNanosPerMilli;
  constexpr int64_t slot = 100 * ms + kFrameIntervalNs;
  EXPECT_EQ(frameWrittenAt(false, 0, 5 * ms), 5 * ms);  // the first frame
  EXPECT_EQ(frameWrittenAt(true, 100 * ms, slot), slot);
  EXPECT_EQ(frameWrittenAt(true, 100 * ms, slot + 714286), slot);
  EXPECT_EQ(frameWrittenAt(true, 100 * ms, slot + ms), slot + ms);  // late
  EXPECT_EQ(frameWrittenAt(true, 100 * ms, 300 * ms), 300 * ms);    // no run
  // A run of 17 frames, each woken at the next whole millisecond after its
  // slot, spans 16 intervals and less than a millisecond.
  int64_t last = 0;
  int64_t written = 0;
  for (int frame = 0; frame < 17; ++frame) {
    const int64_t wait = frameWaitNanos(frame > 0, written - last);
    written += (wait + ms - 1) / ms * ms;
    last = frameWrittenAt(frame > 0, last, written);
  }
  EXPECT_LT(written, 16 * kFrameIntervalNs + ms);
}

TEST(Pacing, FramesAndTheBellAtMost70ASecond) {
  EXPECT_EQ(kFrameIntervalNs, 14285714);
  EXPECT_EQ(frameWaitNanos(false, 0), 0);  // the first frame goes at once
  EXPECT_EQ(frameWaitNanos(true, 0), kFrameIntervalNs);
  EXPECT_EQ(frameWaitNanos(true, 10000000), kFrameIntervalNs - 10000000);
  EXPECT_EQ(frameWaitNanos(true, kFrameIntervalNs), 0);
  EXPECT_EQ(frameWaitNanos(true, kNanosPerSecond), 0);
  // Frames another interval apart, as the simulated host may pace them.
  EXPECT_EQ(frameWaitNanos(true, 4000, int64_t{10000}), 6000);
  EXPECT_EQ(frameWaitNanos(true, 10000, int64_t{10000}), 0);
  EXPECT_EQ(frameWaitNanos(false, 0, int64_t{10000}), 0);
  EXPECT_EQ(frameWaitNanos(true, 4000, false, int64_t{10000}), 0);

  EXPECT_TRUE(bellMayRing(false, 0));
  EXPECT_FALSE(bellMayRing(true, 0));
  EXPECT_FALSE(bellMayRing(true, kFrameIntervalNs - 1));
  EXPECT_TRUE(bellMayRing(true, kFrameIntervalNs));
}

TEST(Pacing, OnlyFramesOfCellsFollowingEachOtherWait) {
  struct Case {
    const char* what;
    bool framed;
    int64_t sinceLast;
    bool changesCells;
    int64_t wait;
  };
  const Case cases[] = {
      {"the first frame", false, 0, true, 0},
      {"an animation's next frame", true, 4000000, true,
       kFrameIntervalNs - 4000000},
      {"after a quiet stretch", true, 2 * kFrameIntervalNs, true, 0},
      {"the cursor alone, right after a frame", true, 0, false, 0},
      {"the cursor alone, before any frame", false, 0, false, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(frameWaitNanos(c.framed, c.sinceLast, c.changesCells), c.wait)
        << c.what;
  }
}

TEST(Pacing, RingsCloserThanAFrameAreOne) {
  BellPacing bell;
  EXPECT_FALSE(bell.ringsAt(0));  // nothing rang
  bell.pending = true;
  EXPECT_TRUE(bell.ringsAt(5));  // the first rings at once
  EXPECT_FALSE(bell.ringsAt(6));
  bell.pending = true;
  bell.pending = true;  // two more within the frame: one ring, held back
  EXPECT_FALSE(bell.ringsAt(5 + kFrameIntervalNs - 1));
  EXPECT_TRUE(bell.pending);
  EXPECT_TRUE(bell.ringsAt(5 + kFrameIntervalNs));
  EXPECT_FALSE(bell.pending);
  EXPECT_FALSE(bell.ringsAt(5 + 3 * kFrameIntervalNs));
}

}  // namespace
}  // namespace sharedHost
