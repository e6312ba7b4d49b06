// The terminal host's time arithmetic: the deadlines a poll waits for,
// frame and bell pacing, the time of day.
#include "hosts/terminal/timing.h"

#include <gtest/gtest.h>

namespace terminalHost {
namespace {

TEST(Deadlines, DecoderClockWraps) {
  EXPECT_EQ(decoderMillis(0), 0u);
  EXPECT_EQ(decoderMillis(kNanosPerMilli - 1), 0u);
  EXPECT_EQ(decoderMillis(25 * kNanosPerMilli), 25u);
  // After 49.7 days the milliseconds start again.
  EXPECT_EQ(
      decoderMillis((int64_t{1} << 32) * kNanosPerMilli + 5 * kNanosPerMilli),
      5u);

  struct Case {
    uint32_t deadline, now;
    int64_t nanos;
  };
  const Case cases[] = {
      {125, 100, 25 * kNanosPerMilli},
      {100, 100, 0},
      {100, 125, 0},                           // passed
      {10, 0xFFFFFFF6u, 20 * kNanosPerMilli},  // across the wrap
      {0xFFFFFFF6u, 10, 0},                    // passed, across the wrap
  };
  for (const Case& c : cases) {
    EXPECT_EQ(nanosUntilMillis(c.deadline, c.now), c.nanos)
        << c.deadline << " " << c.now;
  }
}

TEST(Deadlines, HaltUntilTheFirstNews) {
  constexpr int64_t ms = kNanosPerMilli;
  struct Case {
    const char* what;
    uint16_t waitMs;
    int64_t toTick, toDecoder, toFrame, toHalfSecond;
    int64_t halt;
  };
  const Case cases[] = {
      {"the tick", 1000, 40 * ms, -1, -1, 300 * ms, 40 * ms},
      {"the wait", 10, 40 * ms, -1, -1, 300 * ms, 10 * ms},
      {"the decoder", 1000, 40 * ms, 25 * ms, -1, 300 * ms, 25 * ms},
      {"a decoder due", 1000, 40 * ms, 0, -1, 300 * ms, 0},
      {"the frame", 1000, 40 * ms, 25 * ms, 3 * ms, 300 * ms, 3 * ms},
      {"a frame due", 1000, 40 * ms, -1, 0, 300 * ms, 0},
      {"the half second", 1000, 40 * ms, 25 * ms, 14 * ms, 2 * ms, 2 * ms},
      {"a tick due", 1000, 0, 25 * ms, 14 * ms, 2 * ms, 0},
      {"the longest wait", 65535, 55 * ms, -1, -1, 500 * ms, 55 * ms},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(
        haltNanos(c.waitMs, c.toTick, c.toDecoder, c.toFrame, c.toHalfSecond),
        c.halt)
        << c.what;
  }
}

TEST(Deadlines, TheZoneFileThatIsFollowed) {
  struct Case {
    const char* tz;
    const char* zoneDir;
    const char* file;
  };
  const Case cases[] = {
      {nullptr, nullptr, "/etc/localtime"},
      {":/tmp/zone", nullptr, "/tmp/zone"},
      {"/tmp/zone", nullptr, "/tmp/zone"},
      {":Europe/Helsinki", nullptr, "/usr/share/zoneinfo/Europe/Helsinki"},
      {"Europe/Helsinki", "/opt/zones", "/opt/zones/Europe/Helsinki"},
      {"", nullptr, ""},
      {":", nullptr, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(zoneFileOf(c.tz, c.zoneDir), c.file) << (c.tz ? c.tz : "(unset)");
  }
}

TEST(Pacing, FramesAndTheBellAtMost70ASecond) {
  EXPECT_EQ(kFrameIntervalNs, 14285714);
  EXPECT_EQ(frameWaitNanos(false, 0), 0);  // the first frame goes at once
  EXPECT_EQ(frameWaitNanos(true, 0), kFrameIntervalNs);
  EXPECT_EQ(frameWaitNanos(true, 10000000), kFrameIntervalNs - 10000000);
  EXPECT_EQ(frameWaitNanos(true, kFrameIntervalNs), 0);
  EXPECT_EQ(frameWaitNanos(true, kNanosPerSecond), 0);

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

TEST(TimeOfDay, AsDosTellsIt) {
  struct tm local = {};
  local.tm_hour = 23;
  local.tm_min = 59;
  local.tm_sec = 60;  // a leap second
  local.tm_year = 124;
  local.tm_mon = 11;
  local.tm_mday = 31;
  const DosTime time = dosTimeOf(local, 999999);
  EXPECT_EQ(time.hours, 23);
  EXPECT_EQ(time.minutes, 59);
  EXPECT_EQ(time.seconds, 59);
  EXPECT_EQ(time.hundredths, 99);
  EXPECT_EQ(dosTimeOf(local, 9999).hundredths, 0);
  local.tm_sec = 7;
  EXPECT_EQ(dosTimeOf(local, 0).seconds, 7);
  const DosDate date = dosDateOf(local);
  EXPECT_EQ(date.year, 2024);
  EXPECT_EQ(date.month, 12);
  EXPECT_EQ(date.day, 31);
}

}  // namespace
}  // namespace terminalHost
