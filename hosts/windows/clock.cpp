#include "hosts/windows/clock.h"

#include <windows.h>

#include <algorithm>

#include "hosts/pc/ticks.h"
#include "machine/emulated/emulated_machine.h"

namespace windowsHost {
namespace {

using hostPc::kNanosPerSecond;

struct Clock {
  int64_t frequency = 0;        // counts a second
  int64_t powerOn = 0;          // nanoseconds at power-on
  uint64_t ticksDelivered = 0;  // timer ticks reported since power-on
};

Clock clock;

int64_t nanosSincePowerOn() { return monotonicNanos() - clock.powerOn; }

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

void startClock() {
  clock.powerOn = monotonicNanos();
  clock.ticksDelivered = 0;
}

int64_t nanosToNeededTick() {
  return hostPc::nanosToTickAfter(
      clock.ticksDelivered + pcTicksUntilNeeded() - 1, nanosSincePowerOn());
}

int64_t nanosToNextClockTurn() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  const int64_t nanosOfSecond =
      static_cast<int64_t>(now.wMilliseconds) * kNanosPerMilli;
  // Midnight is the jump the local time makes; a change of daylight saving
  // time shows at the next half second.
  const bool jumps = now.wHour == 23 && now.wMinute == 59 && now.wSecond == 59;
  return hostPc::nanosToClockTurn(nanosOfSecond, jumps);
}

bool deliverElapsedTicks() {
  const int64_t elapsed = nanosSincePowerOn();
  if (elapsed < 0) return false;
  const uint64_t ticks = hostPc::ticksAfter(elapsed);
  if (ticks <= clock.ticksDelivered) return false;
  uint64_t fresh = ticks - clock.ticksDelivered;
  clock.ticksDelivered = ticks;
  while (fresh > 0) {
    const auto chunk =
        static_cast<uint32_t>(std::min<uint64_t>(fresh, 0xFFFFFFFF));
    pcTimerTicks(chunk);
    fresh -= chunk;
  }
  return true;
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
