// The machine's memory map, with the record of which screen cells the
// program wrote; the processor (interrupts held back and delivered, halts);
// the ports; and the news from its host, handed to the hooked handlers and
// to the BIOS's own (bios.cpp), which counts the ticks and buffers the keys.
#include <string.h>

#include "machine/emulated/pc_state.h"

#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "cells are little-endian: character in the low byte"
#endif

PcState pc;

namespace {

// 1 MiB plus the 64 KiB that FFFF:FFFF reaches past it, held as words so
// that cells can be addressed without breaking aliasing rules.
constexpr uint32_t kBackingBytes = 0x110000;
alignas(16) uint16_t memoryWords[kBackingBytes / 2];

uint32_t linear(uint16_t segment, uint16_t offset) {
  return (static_cast<uint32_t>(segment) << 4) + offset;
}

uint8_t* memoryBytes() { return reinterpret_cast<uint8_t*>(memoryWords); }

// A string instruction's offset is 16 bits: a block move or fill stops at
// the end of its segment instead of running past the memory map.
uint32_t cellBytesInSegment(uint16_t offset, uint16_t count) {
  uint32_t room = (0x10000u - offset) & ~1u;
  uint32_t bytes = static_cast<uint32_t>(count) * 2;
  return bytes < room ? bytes : room;
}

void deliverTicks(uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    biosCountTick();
    if (pc.vectors[kVectorTimer] != nullptr) pc.vectors[kVectorTimer]();
  }
}

}  // namespace

void pcPowerOn() {
  memset(memoryWords, 0, sizeof memoryWords);
  memset(&pc, 0, sizeof pc);
  hostPowerOn(pc.setup);
  pc.interruptsEnabled = true;
  pcPokeByte(kRomSegment, kRomModelByte, pc.setup.modelByte);
  biosPowerOn();
  dosPowerOn();
}

uint8_t* pcBytes(uint16_t segment, uint16_t offset) {
  return memoryBytes() + linear(segment, offset);
}

uint16_t* pcCells(uint16_t segment, uint16_t offset) {
  return memoryWords + (linear(segment, offset) >> 1);
}

uint8_t pcPeekByte(uint16_t segment, uint16_t offset) {
  return *pcBytes(segment, offset);
}

uint16_t pcPeekWord(uint16_t segment, uint16_t offset) {
  const uint8_t* p = pcBytes(segment, offset);
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

void pcPokeByte(uint16_t segment, uint16_t offset, uint8_t value) {
  *pcBytes(segment, offset) = value;
  pcNoteWrite(linear(segment, offset), 1);
}

void pcPokeWord(uint16_t segment, uint16_t offset, uint16_t value) {
  uint8_t* p = pcBytes(segment, offset);
  p[0] = static_cast<uint8_t>(value);
  p[1] = static_cast<uint8_t>(value >> 8);
  pcNoteWrite(linear(segment, offset), 2);
}

void pcMoveCells(uint16_t dstSegment, uint16_t dstOffset, uint16_t srcSegment,
                 uint16_t srcOffset, uint16_t count) {
  uint16_t higher = dstOffset > srcOffset ? dstOffset : srcOffset;
  uint32_t bytes = cellBytesInSegment(higher, count);
  memmove(pcBytes(dstSegment, dstOffset), pcBytes(srcSegment, srcOffset),
          bytes);
  pcNoteWrite(linear(dstSegment, dstOffset), bytes);
}

void pcFillCells(uint16_t segment, uint16_t offset, uint16_t cell,
                 uint16_t count) {
  uint32_t bytes = cellBytesInSegment(offset, count);
  // Byte by byte, so that an odd offset writes exactly where it says.
  uint8_t* p = pcBytes(segment, offset);
  for (uint32_t i = 0; i < bytes; i += 2) {
    p[i] = static_cast<uint8_t>(cell);
    p[i + 1] = static_cast<uint8_t>(cell >> 8);
  }
  pcNoteWrite(linear(segment, offset), bytes);
}

void pcNoteWrite(uint32_t first, uint32_t bytes) {
  // Most writes go to window buffers in conventional memory: they are told
  // apart before the BIOS is asked where the screen is.
  constexpr uint32_t kVideoFirst = static_cast<uint32_t>(kMonoVideoSegment) << 4;
  constexpr uint32_t kVideoEnd = (static_cast<uint32_t>(kColourVideoSegment) << 4) + 0x8000;
  if (first >= kVideoEnd || first + bytes <= kVideoFirst) return;
  uint32_t page = linear(biosVideoSegment(), 0);
  uint32_t pageBytes = static_cast<uint32_t>(pc.screenRows) * pc.screenCols * 2;
  if (bytes == 0 || first >= page + pageBytes || first + bytes <= page) return;
  pc.screenChanged = true;
  if (pc.allTouched) return;
  uint32_t from = first > page ? first - page : 0;
  uint32_t to = first + bytes - page;
  if (to > pageBytes) to = pageBytes;
  uint32_t firstCell = from / 2;
  uint32_t endCell = (to + 1) / 2;
  memset(pc.touched + firstCell, 1, endCell - firstCell);
  if (firstCell == 0 && endCell * 2 >= pageBytes) pc.allTouched = true;
}

void pcDisableInterrupts() { pc.interruptsEnabled = false; }

void pcEnableInterrupts() {
  if (pc.interruptsEnabled) return;
  pc.interruptsEnabled = true;
  uint32_t held = pc.heldTicks;
  pc.heldTicks = 0;
  deliverTicks(held);
}

void pcIdle(uint16_t maxMs) { hostPoll(maxMs); }

uint8_t pcInPort(uint16_t port) {
  uint16_t statusPort = static_cast<uint16_t>(pc.setup.crtcPort + kCrtStatusOffset);
  if (port != statusPort) return 0xFF;
  if (++pc.statusReads >= kStatusReadsPerPoll) {
    pc.statusReads = 0;
    hostPoll(0);
    if (pc.setup.statusBit7Toggles) pc.syncBit ^= kStatusBit7;
  }
  pc.retraceBit ^= kStatusRetrace;
  return static_cast<uint8_t>(pc.retraceBit | pc.syncBit);
}

void pcTimerTicks(uint32_t count) {
  if (count > 0) pc.newsSinceKeyTest = true;
  if (!pc.interruptsEnabled) {
    pc.heldTicks += count;
    return;
  }
  deliverTicks(count);
}

bool pcKeyDown(uint16_t key) {
  if (!pc.interruptsEnabled) return false;
  bool typesSomething = key != 0;
  if (typesSomething && biosKeyBufferFull()) return false;
  pc.newsSinceKeyTest = true;
  if (pc.vectors[kVectorKeyboard] != nullptr) pc.vectors[kVectorKeyboard]();
  if (typesSomething) biosBufferKey(key);
  return true;
}

PcScreen pcScreen() {
  PcScreen s;
  s.cells = pcCells(biosVideoSegment(), 0);
  s.rows = pc.screenRows;
  s.cols = pc.screenCols;
  s.mono = pcPeekByte(kBiosDataSegment, kBdaVideoMode) == kModeMono80;
  s.touched = pc.touched;
  uint16_t position = pcPeekWord(kBiosDataSegment, kBdaCursorPos);
  s.cursorRow = static_cast<uint8_t>(position >> 8);
  s.cursorCol = static_cast<uint8_t>(position);
  s.cursorShape = pcPeekWord(kBiosDataSegment, kBdaCursorShape);
  s.charHeight = pcPeekByte(kBiosDataSegment, kBdaCharHeight);
  return s;
}

bool pcTakeScreenChanged() {
  bool changed = pc.screenChanged;
  pc.screenChanged = false;
  return changed;
}

void pcForgetTouched() {
  memset(pc.touched, 0, sizeof pc.touched);
  pc.allTouched = false;
}
