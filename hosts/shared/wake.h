// The wake every host shares. Each time the machine hands its host the
// processor (a poll, a test of the keyboard, a halt, a show of the screen)
// the host calls wake(), which runs the same steps in the same order:
//
//   1. events: the host's signals or console events (a quit from outside
//      ends the program here; after a stop or a resize the screen is drawn
//      again with the next frame);
//   2. news: the timer ticks due and the keys the host has read go to the
//      machine, in the order of time they came (keyQueue, tickClock);
//   3. the frame: the pending screen changes are written when their slot
//      has come (a show waits for it, reading input meanwhile so that keys
//      typed during an animation reach the machine with it), and the bell;
//   4. input: the host's input is read, halting until the first of the
//      next news when the wake may and nothing came in steps 1 to 3; a test
//      for a key then waits for input the host cannot tell yet;
//   5. steps 1 to 3 again, for what step 4 brought.
//
// A host gives the wake its own part of each step (WakeHost): its clock,
// its events, its input and its wait, its frames. The wake owns the rest:
// the PC's timer ticks since power-on and the keys not yet taken.
#pragma once

#include <stdint.h>

#include "hosts/shared/ticks.h"

namespace sharedHost {

// How a frame that comes sooner than the frame interval after the last is
// shown: after waiting out the rest of it, later (it stays pending), or not
// at all in this wake (the program is busy: a refresh polls the status port
// as it copies).
enum class Pace { kWait, kLater, kNone };

struct Wake {
  uint16_t waitMs = 0;   // how long the processor may halt for news
  bool keyTest = false;  // the program looks for a key and found none
  Pace pace = Pace::kNone;
};

// The PC's timer as a host counts it: nanoseconds since power-on on the
// host's monotonic clock, and the ticks handed to the machine.
class TickClock {
 public:
  void start(int64_t now) {
    powerOn_ = now;
    delivered_ = 0;
  }
  int64_t sincePowerOn(int64_t now) const { return now - powerOn_; }
  uint64_t delivered() const { return delivered_; }
  // The ticks due at `now` since power-on.
  uint64_t dueAt(int64_t now) const;
  // Nanoseconds until the tick the machine needs next is due (the next, or
  // a later one: pcTicksUntilNeeded); 0 when it is.
  int64_t nanosToNeededTick(int64_t now) const;
  // Hands the machine the ticks up to `ticks` it has not had; false when
  // there are none.
  bool deliverUpTo(uint64_t ticks);

 private:
  int64_t powerOn_ = 0;
  uint64_t delivered_ = 0;
};

class WakeHost;

// Keys the host has read and the BIOS has not taken yet, oldest first. A
// key the BIOS refuses (its buffer is full) stays at the front, and every
// key after it waits behind it: none is lost, none overtakes another.
class KeyQueue {
 public:
  static constexpr uint16_t kCapacity = 1024;
  // A key that came at the wake that reads it: it goes after the ticks due.
  static constexpr uint64_t kDueNow = ~static_cast<uint64_t>(0);

  void clear() { head_ = count_ = 0; }
  // Queues `key`, which came with the `tick`-th tick since power-on (the
  // ticks before it go to the machine first); false when the queue is full.
  bool push(uint16_t key, uint64_t tick = kDueNow);
  uint16_t size() const { return count_; }
  uint16_t room() const { return static_cast<uint16_t>(kCapacity - count_); }
  // Hands the keys that have come by the `due`-th tick to the machine, each
  // after the ticks before it, and then the ticks up to `due`. `refused`:
  // a key was left because the BIOS buffer is full. True when anything
  // reached the machine.
  // `host` hears of each key the BIOS takes.
  bool deliver(WakeHost& host, TickClock& clock, uint64_t due, bool& refused);

 private:
  struct Entry {
    uint16_t key;
    uint64_t tick;
  };
  Entry keys_[kCapacity] = {};
  uint16_t head_ = 0;
  uint16_t count_ = 0;
};

// What a host gives the wake. Times are nanoseconds; "until" is from now,
// -1 for news that is not coming.
class WakeHost {
 public:
  // The host's monotonic clock, which the timer ticks run on.
  virtual int64_t monotonicNanos() = 0;
  // At the start of a wake that may wait or looks for a key (the terminal
  // takes its input back after a command).
  virtual void beginWake(const Wake&) {}
  // Step 1: signals or console events.
  virtual void takeEvents() = 0;
  // Step 2, first: input the host has read that has become keys goes to
  // keyQueue() (a terminal's lone Esc whose time is up, a console's key
  // records, a script's keys now due).
  virtual void queueKeys() = 0;
  // A queued key the BIOS has taken (the console notes the screen the key
  // was typed on).
  virtual void keyTaken(uint16_t /*key*/) {}
  // Step 3: writes the pending frame if its slot has come; the nanoseconds
  // until it has, 0 when nothing is left pending.
  virtual int64_t showFrame() = 0;
  virtual void ringPendingBell() = 0;
  // Step 4: waits at most `timeoutNs` for input (or an event, or a step of
  // the wall clock) and reads what came. False when the input has gone.
  virtual bool waitForInput(int64_t timeoutNs) = 0;
  // The input has gone (the terminal hung up).
  virtual void inputGone() {}
  // A test for a key sees every key typed before it: input that may still
  // be one key or another is waited for until the host can tell.
  virtual void waitForUndecidedKey() {}
  // The host's own news: a key decoder's deadline, a console's blink, a
  // scripted key.
  virtual int64_t nanosToHostNews() = 0;
  // The rounded clock's turn ("HH:MM:SS" at the half second) to the time
  // of day the program waits to see (pcTimeOfDayThatMatters); -1 when its
  // next turn is to another.
  virtual int64_t nanosToClockTurn() = 0;

 protected:
  ~WakeHost() = default;
};

// The one tick clock and key queue of the program's host.
TickClock& tickClock();
KeyQueue& keyQueue();

// A wake: the steps above.
void wake(WakeHost& host, const Wake& how);
// Step 2 alone: true when anything reached the machine.
bool deliverNews(WakeHost& host);

}  // namespace sharedHost
