#include "hosts/terminal/clock.h"

#include <sys/time.h>

#include <algorithm>

#include "machine/emulated/emulated_machine.h"

namespace terminalHost {
namespace {

struct Clock {
  timespec powerOn = {};        // CLOCK_MONOTONIC at power-on
  uint64_t ticksDelivered = 0;  // timer ticks reported since power-on
};

Clock clock;

int64_t nanosSincePowerOn() { return nanosBetween(clock.powerOn, monotonicNow()); }

void localNow(timeval& tv, struct tm& local) {
  gettimeofday(&tv, nullptr);
  time_t seconds = tv.tv_sec;
  localtime_r(&seconds, &local);
}

}  // namespace

timespec monotonicNow() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now;
}

void startClock() {
  clock.powerOn = monotonicNow();
  clock.ticksDelivered = 0;
}

uint32_t decoderNow() { return decoderMillis(nanosSincePowerOn()); }

int64_t nanosToNextTick() {
  return nanosToTickAfter(clock.ticksDelivered, nanosSincePowerOn());
}

int64_t nanosToNextHalfSecond() {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return nanosToHalfSecond(now.tv_nsec);
}

bool deliverElapsedTicks() {
  const int64_t elapsed = nanosSincePowerOn();
  if (elapsed < 0) return false;
  const uint64_t ticks = ticksAfter(elapsed);
  if (ticks <= clock.ticksDelivered) return false;
  uint64_t fresh = ticks - clock.ticksDelivered;
  clock.ticksDelivered = ticks;
  while (fresh > 0) {
    uint32_t chunk = static_cast<uint32_t>(std::min<uint64_t>(fresh, 0xFFFFFFFF));
    pcTimerTicks(chunk);
    fresh -= chunk;
  }
  return true;
}

DosTime localTimeOfDay() {
  timeval tv;
  struct tm local;
  localNow(tv, local);
  return dosTimeOf(local, tv.tv_usec);
}

DosDate localDate() {
  timeval tv;
  struct tm local;
  localNow(tv, local);
  return dosDateOf(local);
}

}  // namespace terminalHost
