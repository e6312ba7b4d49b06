// The PC's timer as every host keeps it: ticks since power-on, the wait
// for the next, the turn of the rounded time of day.
#include "hosts/shared/ticks.h"

#include <gtest/gtest.h>

namespace sharedHost {
namespace {

// One tick is 65536 cycles of 1193182 Hz: 54.925 ms.
constexpr int64_t kTickNs = 54925401;

TEST(Ticks, CountedAtTheirMoment) {
  struct Case {
    int64_t elapsed;
    uint64_t ticks;
  };
  const Case cases[] = {
      {0, 0},
      {kTickNs - 1, 0},
      {kTickNs + 1, 1},
      {kNanosPerSecond, 18},                         // 18.2 a second
      {3600 * kNanosPerSecond, 65543},               // an hour
      {86400 * kNanosPerSecond, 1573042},            // a day
      {400LL * 86400 * kNanosPerSecond, 629217070},  // no overflow after a year
  };
  for (const Case& c : cases)
    EXPECT_EQ(ticksAfter(c.elapsed), c.ticks) << c.elapsed;
}

// Woken when the next tick is due, a poll finds it there; a moment earlier
// it does not.
TEST(Ticks, TheWaitForTheNextEndsAtIt) {
  for (uint64_t delivered : {0ull, 1ull, 17ull, 1573041ull, 629217069ull}) {
    for (int64_t elapsed = nanosOfCycles(delivered * kPitDivisor);
         elapsed < nanosOfCycles((delivered + 1) * kPitDivisor);
         elapsed += 7777777) {
      const int64_t wait = nanosToTickAfter(delivered, elapsed);
      ASSERT_GT(wait, 0) << delivered << " at " << elapsed;
      EXPECT_EQ(ticksAfter(elapsed + wait), delivered + 1)
          << delivered << " at " << elapsed;
      EXPECT_EQ(ticksAfter(elapsed + wait - 2), delivered)
          << delivered << " at " << elapsed;
    }
  }
  // A tick already due is no wait.
  EXPECT_EQ(nanosToTickAfter(0, 2 * kTickNs), 0);
}

TEST(Deadlines, TheRoundedClockTurnsAtTheHalfSecond) {
  constexpr int64_t half = kNanosPerSecond / 2;
  struct Case {
    int64_t nanos;
    bool jumpsNext;
    int64_t turn;
  };
  const Case cases[] = {
      {0, false, half},
      {1, false, half - 1},
      {half - 1, false, 1},
      {half, false, kNanosPerSecond},          // this one has just turned
      {kNanosPerSecond - 1, false, half + 1},  // no wake-up at the whole second
      {half - 1, true, 1},
      {half, true, half},  // 23:59:59.50: 24:00:00 now, 00:00:00 at midnight
      {kNanosPerSecond - 1, true, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(nanosToClockTurn(c.nanos, c.jumpsNext), c.turn)
        << c.nanos << " " << c.jumpsNext;
  }
}

// A wait wakes at a turn of the rounded clock only when that turn shows the
// time the program waits for; at no other, nor for a time it never shows.
TEST(Deadlines, OnlyTheTurnToTheTimeWaitedForWakes) {
  constexpr int64_t half = kNanosPerSecond / 2;
  constexpr uint32_t kNoon = 12 * 3600;
  struct Case {
    uint32_t matters, thisSecond, nextSecond;
    int64_t nanos;
    int64_t turn;  // -1: no wake for the clock
  };
  const Case cases[] = {
      {kNoon + 1, kNoon, kNoon + 1, 0, half},   // 12:00:00.0 -> 12:00:01
      {kNoon + 2, kNoon, kNoon + 1, 0, -1},     // a turn too early
      {kNoon + 1, kNoon, kNoon + 1, half, -1},  // it shows 12:00:01 now
      {kNoon + 2, kNoon, kNoon + 1, half, kNanosPerSecond},
      {kNoon, kNoon, kNoon + 1, 0, -1},         // shown already
      {kNoTimeOfDay, kNoon, kNoon + 1, 0, -1},  // nothing waited for
      {86400, 86399, 0, half - 1, 1},           // 23:59:59.5: "24:00:00"
      {0, 86399, 0, half, half},                // midnight: "00:00:00"
      {0, 86399, 0, half - 1, -1},
      {3 * 3600, 2 * 3600 - 1, 3 * 3600, half, half},  // an hour forward
  };
  for (const Case& c : cases) {
    EXPECT_EQ(
        nanosToClockTurnTo(c.matters, c.thisSecond, c.nextSecond, c.nanos),
        c.turn)
        << c.matters << " at " << c.thisSecond << " + " << c.nanos;
  }
}

TEST(Deadlines, LocalTimeJumpsAtMidnightAndDaylightSaving) {
  auto at = [](int h, int m, int s) {
    struct tm t = {};
    t.tm_hour = h;
    t.tm_min = m;
    t.tm_sec = s;
    return t;
  };
  EXPECT_FALSE(localTimeJumps(at(12, 0, 0), at(12, 0, 1)));
  EXPECT_FALSE(localTimeJumps(at(12, 59, 59), at(13, 0, 0)));
  EXPECT_TRUE(localTimeJumps(at(23, 59, 59), at(0, 0, 0)));  // midnight
  EXPECT_TRUE(localTimeJumps(at(1, 59, 59), at(3, 0, 0)));   // spring forward
  EXPECT_TRUE(localTimeJumps(at(2, 59, 59), at(2, 0, 0)));   // fall back
}

}  // namespace
}  // namespace sharedHost
