// The host's clocks: the performance counter the PC's timer ticks run on
// (from power-on), and the local time of day and date.
#pragma once

#include <stdint.h>

namespace windowsHost {

// Nanoseconds on the performance counter, from an arbitrary start.
int64_t monotonicNanos();

// Power-on: ticks (the wake's tick clock) count from now.
void startClock();
// Nanoseconds until the rounded time of day turns to the one the program
// waits to see (pcTimeOfDayThatMatters), -1 when its next turn does not.
int64_t nanosToClockTurnThatMatters();

// The system's timer period: 1 ms (`fine`) while a wait a millisecond late
// would be a frame or a launch late, the system's default otherwise, so
// that hours of waiting keep no fine timer running. Called with the same
// value again, it does nothing.
void holdFineTimer(bool fine);

// The local time of day and date, as DOS gives them.
void localTimeOfDay(uint8_t& hours, uint8_t& minutes, uint8_t& seconds,
                    uint8_t& hundredths);
void localDate(uint16_t& year, uint8_t& month, uint8_t& day);

}  // namespace windowsHost
