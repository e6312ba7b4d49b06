// What the parts of the real PC share: a software interrupt with the
// general registers in and out, and the handlers behind the hooked vectors.
// Not for use outside machine/dos/.
#pragma once

#include <stdint.h>

#include "machine/machine.h"

struct Registers {
  uint16_t ax;
  uint16_t bx;
  uint16_t cx;
  uint16_t dx;
  uint16_t si;
  uint16_t di;
  uint16_t es;     // taken as given and handed back; 0 means the program's own
  uint16_t flags;  // after the call
};

constexpr uint16_t kCarryFlag = 0x0001;
constexpr uint16_t kZeroFlag = 0x0040;

// INT n. BP is saved, since some BIOSes lose it in their video services; DS
// stays the program's.
template <uint8_t n>
inline void softwareInterrupt(Registers& r) {
  uint16_t es = r.es;
  if (es == 0) asm("movw %%ds, %0" : "=r"(es));
  uint16_t flags;
  // Every general register carries an operand, so ES and the flags travel
  // through FS and GS, which the compiled code never uses. The memory
  // operands are read and written only while the stack is as the compiler
  // left it.
  asm volatile(
      "movw %[es], %%gs\n\t"
      "pushl %%ebp\n\t"
      "pushw %%es\n\t"
      "pushw %%gs\n\t"
      "popw %%es\n\t"
      "int %[n]\n\t"
      "pushfw\n\t"
      "popw %%gs\n\t"
      "pushw %%es\n\t"
      "popw %%fs\n\t"
      "popw %%es\n\t"
      "popl %%ebp\n\t"
      "movw %%fs, %[es]\n\t"
      "movw %%gs, %[flags]"
      : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx), "+S"(r.si),
        "+D"(r.di), [es] "+m"(es), [flags] "=m"(flags)
      : [n] "i"(n)
      : "memory", "cc");
  r.es = es;
  r.flags = flags;
}

inline Registers withAx(uint16_t ax) {
  Registers r{};
  r.ax = ax;
  return r;
}

// The program's own segment (the PSP of a .COM).
inline uint16_t programSegment() {
  uint16_t segment;
  asm("movw %%cs, %0" : "=r"(segment));
  return segment;
}

// What the vectors held when the program started.
struct FarPointer {
  uint16_t offset;
  uint16_t segment;
};
FarPointer readVector(uint8_t vector);
void writeVector(uint8_t vector, FarPointer target);

// The handlers installed by dosSetVector, called from the interrupt entries.
extern InterruptHandler dosTimerHandler;
extern InterruptHandler dosKeyboardHandler;

// Puts every vector the program changed back, and the Ctrl+Break checking
// state; safe to call more than once.
void restoreAllVectors();

// The screen found at start (mode, rows, character set, cursor shape), kept
// by the machine itself for when DOS ends the program and the core never
// runs again to put its own start-up screen back.
void recordStartupVideo();
// Sets the start-up mode, scan lines and character set again where the
// screen has other ones now, and the start-up cursor shape.
void restoreStartupVideo();
