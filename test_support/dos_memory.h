// Looks into DOS's memory from outside the program: how much it could still
// hand out, and whether its chain of blocks holds together. Plain machine.h
// calls, so the DOSBox tests' feeder uses them on a real PC too.
#pragma once

#include <stdint.h>

#include "machine/machine.h"

// The largest block DOS could hand out now. Asking for FFFFh paragraphs
// fails with "not enough memory" and the largest size, or succeeds and the
// block goes straight back; `error` is DOS's answer to the request.
inline uint16_t largestFreeBlock(uint8_t& error) {
  uint16_t segment = 0;
  uint16_t largest = 0;
  error = kDosOk;
  if (dosAllocate(0xFFFF, segment, largest, error)) {
    uint8_t releaseError = kDosOk;
    dosRelease(segment, releaseError);
    return 0xFFFF;
  }
  return largest;
}

inline uint16_t largestFreeBlock() {
  uint8_t error = kDosOk;
  return largestFreeBlock(error);
}

// An allocation walks the whole chain and answers "arena trashed" where a
// link is broken.
inline bool memoryChainIntact() {
  uint8_t error = kDosOk;
  largestFreeBlock(error);
  return error != kDosArenaTrashed;
}
