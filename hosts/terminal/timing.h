// The terminal host's time arithmetic, free of clocks so that tests can
// call it: timespecs, the key decoder's deadlines, the time zone's file and
// the time of day as DOS gives it. The timer ticks, the turn of the time of
// day (hosts/shared/ticks.h), how long a poll halts and the pacing of frames
// and of the bell (hosts/shared/pacing.h) are every host's; the clocks
// themselves are clock.cpp's.
#pragma once

#include <stdint.h>
#include <time.h>

#include <algorithm>
#include <string>

#include "hosts/shared/pacing.h"

namespace terminalHost {

using sharedHost::kNanosPerMilli;
using sharedHost::kNanosPerSecond;

constexpr int64_t nanosBetween(const timespec& from, const timespec& to) {
  return (static_cast<int64_t>(to.tv_sec) - from.tv_sec) * kNanosPerSecond +
         (to.tv_nsec - from.tv_nsec);
}

constexpr timespec timespecOf(int64_t nanos) {
  return {static_cast<time_t>(nanos / kNanosPerSecond),
          static_cast<long>(nanos % kNanosPerSecond)};
}

// --- Deadlines --------------------------------------------------------------

// A wait of `nanos` as poll's whole milliseconds, rounded up so that a
// deadline is not woken for early; 0 for none.
constexpr int pollMillis(int64_t nanos) {
  if (nanos <= 0) return 0;
  const int64_t millis = (nanos + kNanosPerMilli - 1) / kNanosPerMilli;
  return static_cast<int>(std::min<int64_t>(millis, 0x7FFFFFFF));
}

// The key decoder's millisecond clock, `elapsed` nanoseconds after power-on:
// it wraps after 49 days, which the decoder allows for.
constexpr uint32_t decoderMillis(int64_t elapsed) {
  return static_cast<uint32_t>(elapsed / kNanosPerMilli);
}

// Nanoseconds from `nowMs` to `deadlineMs` on the decoder's wrapping clock;
// 0 when it has passed.
constexpr int64_t nanosUntilMillis(uint32_t deadlineMs, uint32_t nowMs) {
  const int64_t leftMs = static_cast<int32_t>(deadlineMs - nowMs);
  return std::max<int64_t>(leftMs, 0) * kNanosPerMilli;
}

// The file the C library reads the local time zone from, for the value of
// TZ (`tz`, null when unset) and TZDIR (`zoneDir`, null when unset); "" when
// the zone is no file (an empty TZ is UTC).
inline std::string zoneFileOf(const char* tz, const char* zoneDir) {
  if (tz == nullptr) return "/etc/localtime";
  if (*tz == ':') ++tz;
  if (*tz == 0) return "";
  if (*tz == '/') return tz;
  const std::string dir =
      zoneDir != nullptr && *zoneDir != 0 ? zoneDir : "/usr/share/zoneinfo";
  return dir + "/" + tz;
}

// --- The time of day ---------------------------------------------------------

struct DosTime {
  uint8_t hours;
  uint8_t minutes;
  uint8_t seconds;
  uint8_t hundredths;
};

// The local time `local` and `microseconds` into its second as DOS tells
// it. A leap second reads as 59: DOS has no 60th.
constexpr DosTime dosTimeOf(const struct tm& local, long microseconds) {
  return {static_cast<uint8_t>(local.tm_hour),
          static_cast<uint8_t>(local.tm_min),
          static_cast<uint8_t>(std::min(local.tm_sec, 59)),
          static_cast<uint8_t>(microseconds / 10000)};
}

struct DosDate {
  uint16_t year;
  uint8_t month;  // 1..12
  uint8_t day;    // 1..31
};

constexpr DosDate dosDateOf(const struct tm& local) {
  return {static_cast<uint16_t>(local.tm_year + 1900),
          static_cast<uint8_t>(local.tm_mon + 1),
          static_cast<uint8_t>(local.tm_mday)};
}

}  // namespace terminalHost
