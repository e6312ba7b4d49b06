// The fuzzer's bytes, read from the front. Past the end every read gives 0,
// so a short input still makes a whole run.
#pragma once

#include <stddef.h>
#include <stdint.h>

struct FuzzInput {
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t at = 0;

  bool empty() const { return at >= size; }
  uint8_t byte() { return at < size ? data[at++] : 0; }
  uint16_t word() {
    const uint16_t low = byte();
    return static_cast<uint16_t>(low | byte() << 8);
  }
};
