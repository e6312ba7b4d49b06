// The host's clocks: the monotonic one the PC's timer ticks and the key
// decoder run on (from power-on), and the local time of day and date.
#pragma once

#include <stdint.h>
#include <time.h>

#include "hosts/terminal/timing.h"

namespace terminalHost {

timespec monotonicNow();
int64_t monotonicNanos();

// Power-on: ticks (the wake's tick clock) and the decoder's milliseconds
// count from now.
void startClock();

// Milliseconds since power-on for the key decoder.
uint32_t decoderNow();
// Nanoseconds until the rounded time of day turns to the one the program
// waits to see (pcTimeOfDayThatMatters), -1 when its next turn does not.
int64_t nanosToClockTurnThatMatters();

// The local time of day and date. The local time of a second is worked
// out once; the time zone's file is looked at once a second at most and
// read again when it changed.
DosTime localTimeOfDay();
DosDate localDate();

}  // namespace terminalHost
