// How a host paces what it shows, free of clocks so that every host and the
// tests run the same arithmetic: how long a poll halts the processor, when
// the next frame may be written, and when the bell may ring again. Times are
// nanoseconds on a host's own monotonic clock.
#pragma once

#include <stdint.h>

#include <algorithm>

#include "hosts/shared/ticks.h"

namespace sharedHost {

// At most 70 frames a second, so the animations are seen as on a PC.
constexpr int64_t kFrameIntervalNs = kNanosPerSecond / 70;

// How long a poll that may wait `waitMs` halts the processor: until the
// first of its news, each given as the nanoseconds until it comes, -1 for
// news that is not coming. `toHostNews` is the host's own (a terminal's key
// decoder deadline, a console's blink, a scripted key); `toFrame` a pending
// frame's; `toClockTurn` the rounded clock's turn to the time the program
// waits for.
constexpr int64_t haltNanos(uint16_t waitMs, int64_t toTick, int64_t toHostNews,
                            int64_t toFrame, int64_t toClockTurn) {
  int64_t halt = std::min<int64_t>(waitMs * kNanosPerMilli, toTick);
  if (toHostNews >= 0) halt = std::min(halt, toHostNews);
  if (toFrame >= 0) halt = std::min(halt, toFrame);
  if (toClockTurn >= 0) halt = std::min(halt, toClockTurn);
  return halt;
}

// Nanoseconds until the next frame may be written, `sinceLast` after the
// last one, frames `interval` apart; `framed` false when none has been.
constexpr int64_t frameWaitNanos(bool framed, int64_t sinceLast,
                                 int64_t interval = kFrameIntervalNs) {
  if (!framed) return 0;
  return sinceLast >= interval ? 0 : interval - sinceLast;
}

// Pacing spaces frames that change cells and follow each other, as an
// animation's do. A frame that changes no cell (the cursor moved, shown or
// hidden) goes out at once and starts no interval, so that the first frame
// that shows something, or the last one, is not held back by it.
constexpr int64_t frameWaitNanos(bool framed, int64_t sinceLast,
                                 bool changesCells,
                                 int64_t interval = kFrameIntervalNs) {
  return changesCells ? frameWaitNanos(framed, sinceLast, interval) : 0;
}

// When a frame of cells written at `now` counts as written, for the pacing
// of the next: a host waits for a frame's slot in whole milliseconds (poll,
// WaitForMultipleObjects), so a frame written less than a millisecond after
// its slot counts from the slot, and the frames keep their pace instead of
// each losing what its wait was rounded up by. `last`: when the last one
// counts as written, `framed` false when none has been.
constexpr int64_t frameWrittenAt(bool framed, int64_t last, int64_t now,
                                 int64_t interval = kFrameIntervalNs) {
  const int64_t slot = last + interval;
  return framed && now >= slot && now - slot < kNanosPerMilli ? slot : now;
}

// The bell rings at most once a frame: whether it may ring `sinceLast`
// after it last rang (`belled` false when it never has).
constexpr bool bellMayRing(bool belled, int64_t sinceLast) {
  return !belled || sinceLast >= kFrameIntervalNs;
}

// The bell the program rang, kept until it may ring (bellMayRing): rings
// that come closer together than that are one.
struct BellPacing {
  bool pending = false;  // the program rang and the host has not yet
  bool belled = false;   // the host has rung it (last is valid)
  int64_t last = 0;      // when

  // Whether the pending bell rings at `now`; when it does, it has rung.
  bool ringsAt(int64_t now) {
    if (!pending || !bellMayRing(belled, now - last)) return false;
    pending = false;
    belled = true;
    last = now;
    return true;
  }
};

}  // namespace sharedHost
