// The machine's own state, shared by its memory, BIOS and DOS parts.
#pragma once

#include <stdint.h>

#include "machine/emulated/flat_memory.h"
#include "machine/emulated/host.h"
#include "machine/machine.h"

// The BIOS keyboard buffer holds 16 words, one always left empty: 15 keys.
constexpr uint8_t kKeyBufferSize = 16;
// The largest text screen: 80 columns by 50 rows.
constexpr uint8_t kMaxScreenRows = 50;
constexpr uint16_t kMaxScreenCells = kScreenCols * kMaxScreenRows;
// How long a halted processor waits at most for news: a little over one
// timer tick (for each tick until the one that matters), so that that tick
// always wakes it first. A program that tests the keyboard again before any
// news came is waiting in a loop, and halts until the next tick, key, half
// second of the clock or due frame (the host knows which comes first), as a
// PC sleeps until its next interrupt.
constexpr uint16_t kHaltMaxMs = 60;
// The status register is read in tight loops; news is fetched every so
// many reads.
constexpr uint8_t kStatusReadsPerPoll = 16;

struct PcState {
  HostSetup setup;  // what the host said the hardware is

  // Processor.
  bool interruptsEnabled;
  uint32_t heldTicks;         // ticks that came while interrupts were off
  uint32_t tickMattersIn;     // ticks until the one the timer handler needs
  uint32_t timeOfDayMatters;  // the rounded second waited for, or none
                              // (0 or 1: the next)
  bool newsSinceKeyTest;      // a tick or key came since the keyboard was last
                              // tested
  InterruptHandler vectors[256];

  // Keyboard: a ring of 16 slots, at most 15 keys.
  uint16_t keyBuffer[kKeyBufferSize];
  uint8_t keyHead;  // oldest key
  uint8_t keyTail;  // next free slot

  // Video. The page's rows and columns are the BIOS data area's
  // (biosScreenRows, biosScreenCols).
  uint8_t touched[kMaxScreenCells];  // per cell: written by the program
  bool allTouched;                   // every cell of the page has been written
  bool screenChanged;                // video memory or cursor changed
  uint8_t statusReads;               // reads since the last poll
  uint8_t retraceBit;                // emulated bit 0
  uint8_t syncBit;                   // emulated bit 7

  // DOS.
  uint16_t firstBlock;      // segment of the first memory control block
  uint16_t memoryTop;       // first paragraph past conventional memory
  uint16_t programSegment;  // PSP
  uint16_t environmentSegment;
};

extern PcState pc;

// Marks cells of the current video page that a write to linear addresses
// [first, first + bytes) touched.
void pcNoteWrite(uint32_t first, uint32_t bytes);

// Parts of power-on kept with the code they set up.
void memoryPowerOn();
void biosPowerOn();
void dosPowerOn();
// Empties the BIOS keyboard buffer (DOS's flush); false when it was empty.
bool biosDropKeys();
// What the BIOS's own handlers do when the timer or the keyboard interrupts:
// count a tick in its data area (and the midnight flag), and put a key in
// its buffer, which holds at most kKeyBufferSize − 1 keys.
void biosCountTick();
bool biosKeyBufferFull();
void biosBufferKey(uint16_t key);
