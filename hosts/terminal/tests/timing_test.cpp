// The terminal host's time arithmetic: the key decoder's deadlines, the
// time zone's file, the time of day.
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

// A poll's milliseconds never end its wait before the deadline: a tick
// woken for a little early would cost a second wake-up.
TEST(Deadlines, PollWaitsAtLeastUntilTheDeadline) {
  struct Case {
    int64_t nanos;
    int millis;
  };
  const Case cases[] = {
      {-5, 0},
      {0, 0},
      {1, 1},
      {kNanosPerMilli, 1},
      {kNanosPerMilli + 1, 2},
      {54925401, 55},  // a tick away
      {int64_t{1} << 62, 0x7FFFFFFF},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pollMillis(c.nanos), c.millis) << c.nanos;
  }
}

TEST(Deadlines, TheZoneFileThatIsFollowed) {
  struct Case {
    const char* tz;
    const char* zoneDir;
    const char* file;
  };
  // A leading colon is dropped first. An absolute path is then used as it is; a relative name is
  // joined to zoneDir, or to /usr/share/zoneinfo when that is null.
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

TEST(TimeOfDay, AsDosTellsIt) {
  struct tm local = {};
  local.tm_hour = 23;
  local.tm_min = 59;
  local.tm_sec = 60;  // a leap second
  local.tm_year = 124;
  local.tm_mon = 11;
  local.tm_mday = 31;
  // The leap second is held at 59. The second argument is in microseconds, 10000 to a hundredth,
  // so 999999 gives 99 and 9999 gives 0.
  const DosTime time = dosTimeOf(local, 999999);
  EXPECT_EQ(time.hours, 23);
  EXPECT_EQ(time.minutes, 59);
  EXPECT_EQ(time.seconds, 59);
  EXPECT_EQ(time.hundredths, 99);
  EXPECT_EQ(dosTimeOf(local, 9999).hundredths, 0);
  local.tm_sec = 7;
  EXPECT_EQ(dosTimeOf(local, 0).seconds, 7);
  // struct tm counts years from 1900 and months from 0, so 124 and 11 become 2024 and 12; days
  // already start at 1.
  const DosDate date = dosDateOf(local);
  EXPECT_EQ(date.year, 2024);
  EXPECT_EQ(date.month, 12);
  EXPECT_EQ(date.day, 31);
}

}  // namespace
}  // namespace terminalHost
