// The wake of the terminal host: every time the machine hands it the
// processor (a poll, a test of the keyboard, a halt, a show of the screen)
// it goes through wake(), which runs the same steps in the same order:
//
//   1. signals: a quit from outside ends the program here; after a stop or
//      a resize the terminal is drawn again with the next frame;
//   2. news: the keys the decoder has decided and the timer ticks due go to
//      the machine, in that order of time (ticks, then keys);
//   3. the frame: the pending screen changes are written when their slot
//      has come (a show waits for it, reading the terminal meanwhile so that
//      keys typed during an animation reach the machine with it), and the
//      bell;
//   4. input: the terminal's bytes are read, halting until the first of the
//      next news when the wake may and nothing came in steps 1 to 3; a test
//      for a key then waits for bytes the decoder cannot tell yet;
//   5. steps 1 to 3 again, for what step 4 brought.
//
// The steps below call down only: the pump calls signals, clock, input,
// frames and ending; none of them calls the pump or one another back.
#pragma once

#include <stdint.h>

namespace terminalHost {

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

void wake(const Wake& how);

}  // namespace terminalHost
