// The host's clocks: the performance counter the PC's timer ticks run on
// (from power-on), and the local time of day and date.
#pragma once

#include <stdint.h>

#include "hosts/terminal/timing.h"

namespace windowsHost {

using terminalHost::DosDate;
using terminalHost::DosTime;

// Nanoseconds on the performance counter, from an arbitrary start.
int64_t monotonicNanos();

// Power-on: ticks count from now.
void startClock();
// Nanoseconds until the next timer tick is due.
int64_t nanosToNextTick();
// Nanoseconds until the rounded time of day next turns (its half second,
// or midnight's whole second).
int64_t nanosToNextClockTurn();
// Hands the machine the timer ticks that have come since the last call;
// false when none have.
bool deliverElapsedTicks();

DosTime localTimeOfDay();
DosDate localDate();

}  // namespace windowsHost
