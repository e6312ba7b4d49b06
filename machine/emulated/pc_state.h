// The machine's own state, shared by its memory, BIOS and DOS parts.
#pragma once

#include <stdint.h>

#include "machine/emulated/flat_memory.h"
#include "machine/emulated/host.h"
#include "machine/machine.h"

// The BIOS keyboard buffer holds 16 words, one always left empty: 15 keys.
constexpr uint8_t kKeyBufferSize = 16;
// The largest text screen: 80 columns by 50 rows.
constexpr uint16_t kMaxScreenCells = 80 * 50;
// How long an empty keyboard poll may give the processor away, in
// milliseconds: short enough that a second of the clock is seen many times
// (the host also wakes at each half second, when a rounded time can
// change), long enough that a wait loop costs next to nothing. Typed keys
// end the wait at once.
constexpr uint16_t kEmptyKeyboardWaitMs = 8;
// How long a blocking key read sleeps between looks, in milliseconds.
constexpr uint16_t kKeyWaitSliceMs = 20;
// The status register is read in tight loops; news is fetched every so
// many reads.
constexpr uint8_t kStatusReadsPerPoll = 16;

struct PcState {
  HostSetup setup;             // what the host said the hardware is

  // Processor.
  bool interruptsEnabled;
  uint32_t heldTicks;          // ticks that came while interrupts were off
  InterruptHandler vectors[256];

  // Keyboard: a ring of 16 slots, at most 15 keys.
  uint16_t keyBuffer[kKeyBufferSize];
  uint8_t keyHead;             // oldest key
  uint8_t keyTail;             // next free slot

  // Video.
  uint8_t screenRows;
  uint8_t screenCols;
  uint8_t touched[kMaxScreenCells];  // per cell: written by the program
  bool allTouched;             // every cell of the page has been written
  bool screenChanged;          // video memory or cursor changed
  uint8_t statusReads;         // reads since the last poll
  uint8_t retraceBit;          // emulated bit 0
  uint8_t syncBit;             // emulated bit 7

  // DOS.
  uint16_t firstBlock;         // segment of the first memory control block
  uint16_t memoryTop;          // first paragraph past conventional memory
  uint16_t programSegment;     // PSP
  uint16_t environmentSegment;
};

extern PcState pc;

// Marks cells of the current video page that a write to linear addresses
// [first, first + bytes) touched.
void pcNoteWrite(uint32_t first, uint32_t bytes);

// Parts of power-on kept with the code they set up.
void biosPowerOn();
void dosPowerOn();
// Empties the BIOS keyboard buffer (DOS's flush).
void biosDropKeys();
