// The PC's timer as any host keeps it, free of clocks so that every host and
// the tests run the same arithmetic: timer ticks since power-on, when the
// next one is due, when the rounded time of day next turns, and the ticks
// handed to the machine. A host counts nanoseconds since power-on on a
// clock of its own.
#pragma once

#include <stdint.h>
#include <time.h>

#include <algorithm>

#include "machine/emulated/emulated_machine.h"  // pcTimerTicks, pcTicksUntilNeeded
#include "machine/machine.h"                    // kPitHz, kPitDivisor

namespace sharedHost {

constexpr int64_t kNanosPerSecond = 1000000000;
constexpr int64_t kNanosPerMilli = 1000000;

// PIT input cycles to nanoseconds, split so that nothing overflows.
constexpr int64_t nanosOfCycles(uint64_t cycles) {
  return static_cast<int64_t>(cycles / kPitHz) * kNanosPerSecond +
         static_cast<int64_t>((cycles % kPitHz) * kNanosPerSecond / kPitHz);
}

// Timer ticks that have come `elapsed` nanoseconds (not negative) after
// power-on.
constexpr uint64_t ticksAfter(int64_t elapsed) {
  const int64_t seconds = elapsed / kNanosPerSecond;
  const int64_t nanos = elapsed % kNanosPerSecond;
  const uint64_t cycles =
      static_cast<uint64_t>(seconds) * kPitHz +
      static_cast<uint64_t>(nanos) * kPitHz / kNanosPerSecond;
  return cycles / kPitDivisor;
}

// Nanoseconds from `elapsed` after power-on until the tick after the
// `delivered` ones is due; 0 when it is. One nanosecond past the exact
// moment, so that a poll woken then finds the tick there.
constexpr int64_t nanosToTickAfter(uint64_t delivered, int64_t elapsed) {
  const int64_t due = nanosOfCycles((delivered + 1) * kPitDivisor) + 1;
  return std::max<int64_t>(due - elapsed, 0);
}

// The rounded time of day ("HH:MM:SS") turns at the half second, and at
// the whole second only where the local time jumps (midnight, from
// 24:00:00 to 00:00:00; a change of daylight saving time or zone):
// nanoseconds from `nanosOfSecond` (0..999999999) to its next turn.
// `jumpsNext`: the next second's local time does not follow this one's.
constexpr int64_t nanosToClockTurn(int64_t nanosOfSecond, bool jumpsNext) {
  constexpr int64_t kHalfSecondNs = kNanosPerSecond / 2;
  if (nanosOfSecond < kHalfSecondNs) return kHalfSecondNs - nanosOfSecond;
  if (jumpsNext) return kNanosPerSecond - nanosOfSecond;
  return kNanosPerSecond + kHalfSecondNs - nanosOfSecond;
}

// Whether local time `next`, one second after `now`, does not follow it
// (midnight, a change of daylight saving time or of zone).
constexpr bool localTimeJumps(const struct tm& now, const struct tm& next) {
  const int nowSecond = (now.tm_hour * 60 + now.tm_min) * 60 + now.tm_sec;
  const int nextSecond = (next.tm_hour * 60 + next.tm_min) * 60 + next.tm_sec;
  return nextSecond != nowSecond + 1;
}

// Local time `local` as seconds since midnight, as DOS tells it (a leap
// second reads as 59).
constexpr uint32_t secondOfDay(const struct tm& local) {
  return static_cast<uint32_t>((local.tm_hour * 60 + local.tm_min) * 60 +
                               std::min(local.tm_sec, 59));
}

// The second of the day (since midnight, the hour not wrapped) that the
// rounded time of day shows after its next turn, `nanosOfSecond` into local
// second `thisSecond`, the local second after it being `nextSecond`.
constexpr uint32_t secondAfterClockTurn(uint32_t thisSecond,
                                        uint32_t nextSecond,
                                        int64_t nanosOfSecond) {
  if (nanosOfSecond < kNanosPerSecond / 2) return thisSecond + 1;
  if (nextSecond != thisSecond + 1) return nextSecond;  // it turns at .000
  return nextSecond + 1;
}

// Nanoseconds until the rounded time of day turns to `matters` (a second
// of the day, or kNoTimeOfDay), -1 when its next turn does not: the turns
// in between change nothing the program waits for. Arguments as
// secondAfterClockTurn's.
constexpr int64_t nanosToClockTurnTo(uint32_t matters, uint32_t thisSecond,
                                     uint32_t nextSecond,
                                     int64_t nanosOfSecond) {
  if (matters == kNoTimeOfDay ||
      secondAfterClockTurn(thisSecond, nextSecond, nanosOfSecond) != matters) {
    return -1;
  }
  return nanosToClockTurn(nanosOfSecond, nextSecond != thisSecond + 1);
}

// Nanoseconds from `elapsed` after power-on until the tick the machine needs
// is due (the next after the `delivered` ones, or a later one:
// pcTicksUntilNeeded); 0 when it is.
// Inline, as is deliverTicks, so that code which only does the arithmetic
// needs no emulated PC linked beside it.
inline int64_t nanosToNeededTick(uint64_t delivered, int64_t elapsed) {
  return nanosToTickAfter(delivered + pcTicksUntilNeeded() - 1, elapsed);
}

// Hands the machine the timer ticks up to `ticks` since power-on that it
// has not had (`delivered` counts those it has, and is moved on); false
// when there are none.
inline bool deliverTicks(uint64_t ticks, uint64_t& delivered) {
  if (ticks <= delivered) return false;
  uint64_t fresh = ticks - delivered;
  delivered = ticks;
  while (fresh > 0) {
    const auto chunk =
        static_cast<uint32_t>(std::min<uint64_t>(fresh, 0xFFFFFFFF));
    pcTimerTicks(chunk);
    fresh -= chunk;
  }
  return true;
}

}  // namespace sharedHost
