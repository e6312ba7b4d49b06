// Memory outside the program's segment, the processor and the ports of a
// real PC. A near pointer reaches only the program's own segment, so every
// other place goes through a segment register here; nothing hands out a
// pointer into another segment.
#include <stdint.h>

#include "machine/dos/dos_pc.h"

namespace {

uint32_t linear(uint16_t segment, uint16_t offset) {
  return (static_cast<uint32_t>(segment) << 4) + offset;
}

// A string instruction's offset is 16 bits: a block stops at the end of its
// segment instead of wrapping round to its start.
uint16_t cellsInSegment(uint16_t offset, uint16_t count) {
  uint32_t room = (0x10000u - offset) / 2;
  return count < room ? count : static_cast<uint16_t>(room);
}

// The program's own data lies in its one segment: a pointer to it is an
// offset there.
uint16_t nearOffset(const uint16_t* cells) {
  return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(cells));
}

// rep movsw from srcSegment:si to dstSegment:di, upwards.
inline void moveUp(uint16_t dstSegment, uint16_t di, uint16_t srcSegment,
                   uint16_t si, uint16_t cx) {
  asm volatile(
      "pushw %%ds\n\tpushw %%es\n\t"
      "movw %[d], %%es\n\tmovw %[s], %%ds\n\t"
      "rep movsw\n\t"
      "popw %%es\n\tpopw %%ds"
      : "+S"(si), "+D"(di), "+c"(cx)
      : [s] "a"(srcSegment), [d] "d"(dstSegment)
      : "memory", "cc");
}

// rep stosw of `cell` at segment:di, upwards.
inline void fillUp(uint16_t segment, uint16_t di, uint16_t cell, uint16_t cx) {
  asm volatile(
      "pushw %%es\n\tmovw %[s], %%es\n\t"
      "rep stosw\n\t"
      "popw %%es"
      : "+D"(di), "+c"(cx)
      : [s] "d"(segment), "a"(cell)
      : "memory", "cc");
}

}  // namespace

uint8_t pcPeekByte(uint16_t segment, uint16_t offset) {
  uint8_t value;
  asm volatile("movw %[s], %%fs\n\tmovb %%fs:(%%bx), %[v]"
               : [v] "=q"(value)
               : [s] "r"(segment), "b"(offset)
               : "memory");
  return value;
}

uint16_t pcPeekWord(uint16_t segment, uint16_t offset) {
  uint16_t value;
  asm volatile("movw %[s], %%fs\n\tmovw %%fs:(%%bx), %[v]"
               : [v] "=r"(value)
               : [s] "r"(segment), "b"(offset)
               : "memory");
  return value;
}

void pcPokeByte(uint16_t segment, uint16_t offset, uint8_t value) {
  asm volatile("movw %[s], %%fs\n\tmovb %[v], %%fs:(%%bx)"
               :
               : [s] "r"(segment), "b"(offset), [v] "q"(value)
               : "memory");
}

void pcPokeWord(uint16_t segment, uint16_t offset, uint16_t value) {
  asm volatile("movw %[s], %%fs\n\tmovw %[v], %%fs:(%%bx)"
               :
               : [s] "r"(segment), "b"(offset), [v] "r"(value)
               : "memory");
}

void pcMoveCells(uint16_t dstSegment, uint16_t dstOffset, uint16_t srcSegment,
                 uint16_t srcOffset, uint16_t count) {
  uint16_t higher = dstOffset > srcOffset ? dstOffset : srcOffset;
  count = cellsInSegment(higher, count);
  if (count == 0) return;
  uint32_t to = linear(dstSegment, dstOffset);
  uint32_t from = linear(srcSegment, srcOffset);
  if (to > from && to < from + static_cast<uint32_t>(count) * 2) {
    // The target overlaps the source's end: copy from the last cell down.
    uint16_t si = static_cast<uint16_t>(srcOffset + (count - 1) * 2);
    uint16_t di = static_cast<uint16_t>(dstOffset + (count - 1) * 2);
    uint16_t cx = count;
    asm volatile(
        "pushw %%ds\n\tpushw %%es\n\t"
        "movw %[d], %%es\n\tmovw %[s], %%ds\n\t"
        "std\n\trep movsw\n\tcld\n\t"
        "popw %%es\n\tpopw %%ds"
        : "+S"(si), "+D"(di), "+c"(cx)
        : [s] "a"(srcSegment), [d] "d"(dstSegment)
        : "memory", "cc");
    return;
  }
  moveUp(dstSegment, dstOffset, srcSegment, srcOffset, count);
}

void pcFillCells(uint16_t segment, uint16_t offset, uint16_t cell,
                 uint16_t count) {
  fillUp(segment, offset, cell, cellsInSegment(offset, count));
}

void pcMoveCellRows(uint16_t dstSegment, uint16_t dstOffset, uint16_t dstPitch,
                    uint16_t srcSegment, uint16_t srcOffset, uint16_t srcPitch,
                    uint16_t count, uint16_t rows) {
  if (rows == 0) return;
  const uint32_t to = linear(dstSegment, dstOffset);
  const uint32_t from = linear(srcSegment, srcOffset);
  const uint32_t bytes = static_cast<uint32_t>(count) * 2;
  const bool overlap = to < from + (rows - 1u) * srcPitch + bytes &&
                       from < to + (rows - 1u) * dstPitch + bytes;
  uint32_t di = dstOffset;
  uint32_t si = srcOffset;
  for (uint16_t i = 0; i < rows && di < 0x10000 && si < 0x10000; ++i) {
    if (overlap) {
      pcMoveCells(dstSegment, static_cast<uint16_t>(di), srcSegment,
                  static_cast<uint16_t>(si), count);
    } else {
      const uint16_t higher = static_cast<uint16_t>(di > si ? di : si);
      moveUp(dstSegment, static_cast<uint16_t>(di), srcSegment,
             static_cast<uint16_t>(si), cellsInSegment(higher, count));
    }
    di += dstPitch;
    si += srcPitch;
  }
}

void pcFillCellRows(uint16_t segment, uint16_t offset, uint16_t pitch,
                    uint16_t cell, uint16_t count, uint16_t rows) {
  uint32_t at = offset;
  for (uint16_t i = 0; i < rows && at < 0x10000; ++i, at += pitch) {
    const uint16_t di = static_cast<uint16_t>(at);
    fillUp(segment, di, cell, cellsInSegment(di, count));
  }
}

void pcReadCellRows(uint16_t* cells, uint16_t segment, uint16_t offset,
                    uint16_t pitch, uint16_t count, uint16_t rows) {
  uint32_t at = offset;
  uint16_t di = nearOffset(cells);
  for (uint16_t i = 0; i < rows && at < 0x10000; ++i, at += pitch) {
    uint16_t si = static_cast<uint16_t>(at);
    uint16_t next = static_cast<uint16_t>(di + count * 2);
    uint16_t cx = cellsInSegment(si, count);
    // ES is the program's segment already; DS is borrowed for the source.
    asm volatile(
        "pushw %%ds\n\tmovw %[s], %%ds\n\t"
        "rep movsw\n\t"
        "popw %%ds"
        : "+S"(si), "+D"(di), "+c"(cx)
        : [s] "d"(segment)
        : "memory", "cc");
    di = next;
  }
}

void pcWriteCellRows(uint16_t segment, uint16_t offset, uint16_t pitch,
                     const uint16_t* cells, uint16_t count, uint16_t rows) {
  uint32_t at = offset;
  uint16_t si = nearOffset(cells);
  for (uint16_t i = 0; i < rows && at < 0x10000; ++i, at += pitch) {
    uint16_t di = static_cast<uint16_t>(at);
    uint16_t next = static_cast<uint16_t>(si + count * 2);
    uint16_t cx = cellsInSegment(di, count);
    asm volatile(
        "pushw %%es\n\tmovw %[s], %%es\n\t"
        "rep movsw\n\t"
        "popw %%es"
        : "+S"(si), "+D"(di), "+c"(cx)
        : [s] "d"(segment)
        : "memory", "cc");
    si = next;
  }
}

void pcDisableInterrupts() { asm volatile("cli" ::: "memory"); }

void pcEnableInterrupts() { asm volatile("sti" ::: "memory"); }

void pcIdle(uint16_t) {
  // The next interrupt is at most one timer tick away.
  asm volatile("sti\n\thlt" ::: "memory");
}

// The timer interrupts every tick whatever the handler says.
void pcTickMattersIn(uint32_t) {}

void pcTimeOfDayMatters(uint32_t) {}

uint8_t pcInPort(uint16_t port) {
  uint8_t value;
  asm volatile("inb %%dx, %%al" : "=a"(value) : "d"(port));
  return value;
}
