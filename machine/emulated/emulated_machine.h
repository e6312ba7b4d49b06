// What the emulated PC offers besides machine.h, to the code that stands
// behind it or starts it: its hosts (the folders of hosts/), the programs'
// main and the tests and tools built on the simulated host. The
// real PC has none of this, so the core must not see it: only targets that
// link tarvo_machine_host (machine/emulated/CMakeLists.txt) may include this
// header, and a core layer that does fails to compile.
#pragma once

#if !defined(TARVO_EMULATED_HOST_SIDE)
#error \
    "machine/emulated/emulated_machine.h is for the emulated PC's hosts and starters, not the core: link tarvo_machine_host or use machine/machine.h"
#endif

#include <stdint.h>

#include "machine/machine.h"

// ---------------------------------------------------------------------------
// Power.

// Builds the memory map, the BIOS data area and the DOS memory chain from
// what the host reports (hostPowerOn). Called once before anything else, and
// again by tests for a fresh machine.
void pcPowerOn();

// ---------------------------------------------------------------------------
// What the host tells the machine (called only from inside host calls).

// `count` timer ticks have passed.
void pcTimerTicks(uint32_t count);
// Which tick from now the timer handler needs (1: the next; see
// pcTickMattersIn): the host may sleep until that one is due.
uint32_t pcTicksUntilNeeded();
// The rounded time of day the program waits to see (pcTimeOfDayMatters),
// or kNoTimeOfDay: the host wakes at the clock's turn to it, and at no
// other.
uint32_t pcTimeOfDayThatMatters();
// A key went down. Keys with a character or scan code go into the BIOS
// buffer; key 0 is a key-down that types nothing (a shift key). Returns false,
// with nothing counted, when the buffer is full; the host offers it again.
bool pcKeyDown(uint16_t key);

// ---------------------------------------------------------------------------
// What the host reads to show the screen.

struct PcScreen {
  const uint16_t* cells;  // video page 0 of the current mode
  uint8_t rows;
  uint8_t cols;
  bool mono;               // monochrome adapter attributes
  const uint8_t* touched;  // per cell: nonzero once the program wrote it
  uint8_t cursorRow;
  uint8_t cursorCol;
  uint16_t cursorShape;
  uint8_t charHeight;  // scan lines per cell, for the cursor's look
};
PcScreen pcScreen();
// True when video memory or the cursor changed since the last call.
bool pcTakeScreenChanged();
// Forgets which cells the program wrote: after a launched command the
// terminal shows what the command printed, and video memory no longer knows.
void pcForgetTouched();
// Sets page 0's cursor as the terminal reports it after a launch.
void pcSetCursorFromHost(uint8_t row, uint8_t col);
