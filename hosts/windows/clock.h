// The host's clocks: the performance counter the PC's timer ticks run on
// (from power-on), and the local time of day and date.
#pragma once

#include <stdint.h>

namespace windowsHost {

// Nanoseconds on the performance counter, from an arbitrary start.
int64_t monotonicNanos();

// Power-on: ticks (the wake's tick clock) count from now.
void startClock();
// Nanoseconds until the rounded time of day next turns (its half second,
// or midnight's whole second).
int64_t nanosToNextClockTurn();

// The local time of day and date, as DOS gives them.
void localTimeOfDay(uint8_t& hours, uint8_t& minutes, uint8_t& seconds,
                    uint8_t& hundredths);
void localDate(uint16_t& year, uint8_t& month, uint8_t& day);

}  // namespace windowsHost
