// The processor: power-on, interrupts held back and delivered, halts; and
// the news from its host, raised as the timer and keyboard interrupts and
// handed to the hooked handlers and to the BIOS's own (bios.cpp), which
// counts the ticks and buffers the keys.
#include <string.h>

#include "machine/emulated/pc_state.h"

PcState pc;

namespace {

void deliverTicks(uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    biosCountTick();
    if (pc.tickMattersIn > 1) --pc.tickMattersIn;
    if (pc.vectors[kVectorTimer] != nullptr) pc.vectors[kVectorTimer]();
  }
}

}  // namespace

void pcPowerOn() {
  memoryPowerOn();
  memset(&pc, 0, sizeof pc);
  hostPowerOn(pc.setup);
  pc.interruptsEnabled = true;
  pc.timeOfDayMatters = kNoTimeOfDay;
  pcPokeByte(kRomSegment, kRomModelByte, pc.setup.modelByte);
  biosPowerOn();
  dosPowerOn();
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

void pcTickMattersIn(uint32_t ticks) { pc.tickMattersIn = ticks; }

void pcTimeOfDayMatters(uint32_t secondOfDay) {
  pc.timeOfDayMatters = secondOfDay;
}

uint32_t pcTimeOfDayThatMatters() { return pc.timeOfDayMatters; }

uint32_t pcTicksUntilNeeded() {
  // Ticks held back have not reached the handler's count yet.
  const uint32_t ahead =
      pc.tickMattersIn > pc.heldTicks ? pc.tickMattersIn - pc.heldTicks : 0;
  return ahead > 1 ? ahead : 1;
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
