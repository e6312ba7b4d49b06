// The terminal host's part of the wake every host shares
// (hosts/shared/wake.h, which lists its steps):
//
//   1. events: the signals; a quit from outside ends the program here, and
//      after a stop or a resize the terminal is drawn again with the next
//      frame;
//   2. news: the key decoder's decided keys (a lone Esc once its time is
//      up) go to the wake's key queue;
//   3. the frame: the renderer's frame and the bell (frames.cpp);
//   4. input: the terminal's bytes, read while the wake halts; a test for a
//      key waits for bytes the decoder cannot tell yet.
//
// The steps below call down only: the wake calls signals, clock, input,
// frames and ending; none of them calls the wake or one another back.
#pragma once

#include "hosts/shared/wake.h"

namespace terminalHost {

using sharedHost::Pace;
using sharedHost::Wake;

void wake(const Wake& how);

}  // namespace terminalHost
