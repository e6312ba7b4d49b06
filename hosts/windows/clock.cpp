#include "hosts/windows/clock.h"

#include <windows.h>

#include <algorithm>

#include "hosts/shared/ticks.h"
#include "hosts/shared/wake.h"
#include "machine/emulated/emulated_machine.h"

namespace windowsHost {
namespace {

using sharedHost::kNanosPerMilli;
using sharedHost::kNanosPerSecond;

struct Clock {
  int64_t frequency = 0;  // counts a second
};

Clock clock;

}  // namespace

int64_t monotonicNanos() {
  if (clock.frequency == 0) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    clock.frequency = std::max<int64_t>(frequency.QuadPart, 1);
  }
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  // Split so that nothing overflows.
  const int64_t count = counter.QuadPart;
  return count / clock.frequency * kNanosPerSecond +
         count % clock.frequency * kNanosPerSecond / clock.frequency;
}

void startClock() { sharedHost::tickClock().start(monotonicNanos()); }

void holdFineTimer(bool fine) {
  static bool held = false;
  if (fine == held) return;
  if (fine) {
    timeBeginPeriod(1);
  } else {
    timeEndPeriod(1);
  }
  held = fine;
}

int64_t nanosToClockTurnThatMatters() {
  const uint32_t matters = pcTimeOfDayThatMatters();
  if (matters == kNoTimeOfDay) return -1;
  // Read at every wake: a step of the wall clock shows at the next one.
  SYSTEMTIME now;
  GetLocalTime(&now);
  const int64_t nanosOfSecond =
      static_cast<int64_t>(now.wMilliseconds) * kNanosPerMilli;
  const uint32_t thisSecond =
      (now.wHour * 60u + now.wMinute) * 60u + std::min<WORD>(now.wSecond, 59);
  // Midnight is the jump the local time makes; a change of daylight saving
  // time shows at the next half second.
  const uint32_t nextSecond = thisSecond == 86399 ? 0 : thisSecond + 1;
  return sharedHost::nanosToClockTurnTo(matters, thisSecond, nextSecond,
                                        nanosOfSecond);
}

void localTimeOfDay(uint8_t& hours, uint8_t& minutes, uint8_t& seconds,
                    uint8_t& hundredths) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  hours = static_cast<uint8_t>(now.wHour);
  minutes = static_cast<uint8_t>(now.wMinute);
  // A leap second reads as 59: DOS has no 60th.
  seconds = static_cast<uint8_t>(std::min<WORD>(now.wSecond, 59));
  hundredths = static_cast<uint8_t>(now.wMilliseconds / 10);
}

void localDate(uint16_t& year, uint8_t& month, uint8_t& day) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  year = now.wYear;
  month = static_cast<uint8_t>(now.wMonth);
  day = static_cast<uint8_t>(now.wDay);
}

}  // namespace windowsHost
