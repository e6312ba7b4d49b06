// Whether DOS's chain of memory blocks still holds together: an allocation
// walks the whole chain and answers "arena trashed" where a link is broken.
#pragma once

#include <stdint.h>

#include "machine/machine.h"

inline bool MemoryChainIntact() {
  uint16_t segment = 0;
  uint16_t largest = 0;
  uint8_t error = 0;
  if (dosAllocate(0xFFFF, segment, largest, error)) {
    dosRelease(segment, error);
    return true;
  }
  return error != kDosArenaTrashed;
}
