// The system services' state and what their files share: the counters the
// interrupt hooks keep, the timer event, the heap and the fatal state. Not
// for use outside console/ (tests excepted).
#pragma once

#include <stdint.h>

#include "console/text.h"
#include "machine/machine.h"

namespace consoleInternal {

// How long a pause dozes between looks at the counters.
constexpr uint16_t kIdleMs = 10;

// The whole program block a resize may ask for.
constexpr uint16_t kMaxBlockParagraphs = 0xFFFF;

struct Services {
  // Timer event.
  uint32_t interval;   // ticks between expiries
  uint32_t countdown;  // ticks until the next expiry
  void (*handler)();   // the application's routine; null until setTimer
  bool timerOn;        // enableTimer was called
  bool suspended;      // its handler is running
  bool pending;        // expired and not delivered yet
  bool pausing;        // a pause counts every tick
  // Counted by the interrupt hooks.
  uint32_t ticks;     // timer ticks seen
  uint32_t keyDowns;  // key-downs seen, shift keys alone included
  uint32_t expiries;  // timer event expiries
  // Hooks.
  InterruptHandler oldTimer;  // vectors found at start, put back at the end
  InterruptHandler oldKeyboard;
  bool hooked;  // our handlers are installed
  // Heap: the program block beyond the program image.
  uint16_t heapParagraphs;
  // Fatal state: 0 while the program runs normally.
  uint8_t fatalCode;
};

extern Services services;

// The timer and keyboard hooks: in from the start, out for a launch and at
// the end.
void hook();
void unhook();

// Tells the machine the tick the program next needs: the timer event's next
// expiry; the next tick while a pause counts them, while an expiry waits for
// its boundary (the wait for it ends with the next tick, as it always has)
// and while nothing counts towards an expiry.
void tellNextTick();

// Resizes the program block so that the heap has `paragraphs`, or as much
// of it as DOS allows when growing.
void resizeHeap(uint16_t paragraphs);

inline void appendChar(String255& text, uint8_t ch) {
  text.chars[text.length++] = ch;
}

}  // namespace consoleInternal
