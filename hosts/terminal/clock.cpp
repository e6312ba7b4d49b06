#include "hosts/terminal/clock.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <string>

#include "hosts/shared/ticks.h"
#include "hosts/shared/wake.h"
#include "hosts/terminal/os.h"
#include "machine/emulated/emulated_machine.h"

extern char** environ;

namespace terminalHost {
namespace {

// The file and state of the local time zone the C library read, looked
// at no more than once a second.
struct ZoneStamp {
  bool present = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified = {};
  timespec changed = {};

  bool operator==(const ZoneStamp& other) const {
    return present == other.present && device == other.device &&
           inode == other.inode && size == other.size &&
           nanosBetween(modified, other.modified) == 0 &&
           nanosBetween(changed, other.changed) == 0;
  }
};

// The local time of the last two seconds asked for (this one and the
// next), so that a wake-up reads the time zone's rules only when the
// second has changed.
struct LocalTimes {
  time_t seconds[2] = {-1, -1};
  struct tm local[2] = {};
  int older = 0;
  bool zoneKnown = false;
  std::string zoneFile;
  ZoneStamp zone;
  timespec zoneChecked = {};
};

LocalTimes localTimes;

ZoneStamp stampOf(const std::string& file) {
  ZoneStamp stamp;
  struct stat info;
  if (file.empty() || stat(file.c_str(), &info) != 0) return stamp;
  stamp.present = true;
  stamp.device = info.st_dev;
  stamp.inode = info.st_ino;
  stamp.size = info.st_size;
  fileChangeTimes(info, stamp.modified, stamp.changed);
  return stamp;
}

// The C library reads the zone file again only when TZ changes: it is
// shown another zone for a moment, through an environment of its own, so
// that the program's environment stays as it is.
void rereadZone() {
  char utc[] = "TZ=UTC0";
  char* onlyUtc[] = {utc, nullptr};
  char** saved = environ;
  environ = onlyUtc;
  tzset();
  environ = saved;
  tzset();
}

// The local time zone follows its file (TZ's, or /etc/localtime) when
// that is replaced or changed, within a second.
void followZone() {
  const timespec now = monotonicNow();
  if (localTimes.zoneKnown &&
      nanosBetween(localTimes.zoneChecked, now) < kNanosPerSecond) {
    return;
  }
  localTimes.zoneChecked = now;
  if (!localTimes.zoneKnown) {
    localTimes.zoneFile = zoneFileOf(getenv("TZ"), getenv("TZDIR"));
    localTimes.zone = stampOf(localTimes.zoneFile);
    localTimes.zoneKnown = true;
    return;
  }
  const ZoneStamp stamp = stampOf(localTimes.zoneFile);
  if (stamp == localTimes.zone) return;
  localTimes.zone = stamp;
  rereadZone();
  localTimes.seconds[0] = localTimes.seconds[1] = -1;
}

// The local time of `second` by the zone's rules as followZone, called
// once by each question to the clock, last left them.
const struct tm& localAt(time_t second) {
  for (int i = 0; i < 2; ++i) {
    if (localTimes.seconds[i] == second) return localTimes.local[i];
  }
  const int slot = localTimes.older;
  localtime_r(&second, &localTimes.local[slot]);
  localTimes.seconds[slot] = second;
  localTimes.older = 1 - slot;
  return localTimes.local[slot];
}

}  // namespace

timespec monotonicNow() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now;
}

int64_t monotonicNanos() { return nanosBetween(timespec{}, monotonicNow()); }

void startClock() { sharedHost::tickClock().start(monotonicNanos()); }

uint32_t decoderNow() {
  return decoderMillis(sharedHost::tickClock().sincePowerOn(monotonicNanos()));
}

int64_t nanosToClockTurnThatMatters() {
  const uint32_t matters = pcTimeOfDayThatMatters();
  if (matters == kNoTimeOfDay) return -1;
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  followZone();
  const uint32_t thisSecond = sharedHost::secondOfDay(localAt(now.tv_sec));
  const uint32_t nextSecond = sharedHost::secondOfDay(localAt(now.tv_sec + 1));
  return sharedHost::nanosToClockTurnTo(matters, thisSecond, nextSecond,
                                        now.tv_nsec);
}

DosTime localTimeOfDay() {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  followZone();
  return dosTimeOf(localAt(now.tv_sec), now.tv_nsec / 1000);
}

DosDate localDate() {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  followZone();
  return dosDateOf(localAt(now.tv_sec));
}

}  // namespace terminalHost
