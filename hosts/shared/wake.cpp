#include "hosts/shared/wake.h"

#include "hosts/shared/pacing.h"
#include "machine/emulated/emulated_machine.h"

namespace sharedHost {
namespace {

TickClock clock;
KeyQueue keys;

// Step 3. The nanoseconds until the pending frame's slot, -1 when none is
// left pending.
int64_t showPending(WakeHost& host, Pace pace) {
  int64_t wait = pace == Pace::kNone ? 0 : host.showFrame();
  while (pace == Pace::kWait && wait > 0) {
    host.waitForInput(wait);
    wait = host.showFrame();
  }
  host.ringPendingBell();
  return wait > 0 ? wait : -1;
}

// Steps 1 to 3; true when news reached the machine.
bool takeTurn(WakeHost& host, const Wake& how, int64_t& toFrame) {
  host.takeEvents();
  const bool news = deliverNews(host);
  toFrame = showPending(host, how.pace);
  return news;
}

// Step 4's halt: until the first of the next news (the tick the machine
// needs, the host's own, a pending frame's slot, the rounded clock's turn
// to the time waited for, or input), at most waitMs. A wake that may not wait
// reads no clock: a refresh polls as it copies. Keys still queued are no news:
// the BIOS refused them in step 2, and only the program, once it has read
// a key, makes room for them; its next poll offers them again.
int64_t haltFor(WakeHost& host, uint16_t waitMs, int64_t toFrame) {
  if (waitMs == 0) return 0;
  return haltNanos(waitMs, clock.nanosToNeededTick(host.monotonicNanos()),
                   host.nanosToHostNews(), toFrame, host.nanosToClockTurn());
}

}  // namespace

uint64_t TickClock::dueAt(int64_t now) const {
  const int64_t elapsed = sincePowerOn(now);
  return elapsed < 0 ? delivered_ : ticksAfter(elapsed);
}

int64_t TickClock::nanosToNeededTick(int64_t now) const {
  return sharedHost::nanosToNeededTick(delivered_, sincePowerOn(now));
}

bool TickClock::deliverUpTo(uint64_t ticks) {
  return deliverTicks(ticks, delivered_);
}

bool KeyQueue::push(uint16_t key, uint64_t tick) {
  if (count_ == kCapacity) return false;
  keys_[(head_ + count_) % kCapacity] = {key, tick};
  ++count_;
  return true;
}

bool KeyQueue::deliver(WakeHost& host, TickClock& ticks, uint64_t due,
                       bool& refused) {
  bool any = false;
  refused = false;
  while (count_ > 0) {
    const Entry& next = keys_[head_];
    if (next.tick != kDueNow && next.tick > due) break;
    any = ticks.deliverUpTo(next.tick < due ? next.tick : due) || any;
    if (!pcKeyDown(next.key)) {
      refused = true;
      break;
    }
    host.keyTaken(next.key);
    head_ = static_cast<uint16_t>((head_ + 1) % kCapacity);
    --count_;
    any = true;
  }
  return ticks.deliverUpTo(due) || any;
}

TickClock& tickClock() { return clock; }

KeyQueue& keyQueue() { return keys; }

bool deliverNews(WakeHost& host) {
  host.queueKeys();
  bool refused = false;
  return keys.deliver(host, clock, clock.dueAt(host.monotonicNanos()), refused);
}

void wake(WakeHost& host, const Wake& how) {
  host.beginWake(how);
  int64_t toFrame = -1;
  const bool news = takeTurn(host, how, toFrame);
  if (!host.waitForInput(news ? 0 : haltFor(host, how.waitMs, toFrame))) {
    host.inputGone();
  }
  if (how.keyTest) host.waitForUndecidedKey();
  takeTurn(host, how, toFrame);
}

}  // namespace sharedHost
