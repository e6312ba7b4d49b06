// Module VWSQ: the entry points through which the program starts the window
// system and opens its windows. The far heap holds all free conventional
// memory, so each entry point first hands DOS exactly what the window system
// is about to ask for.

#include <stdint.h>

#include "console/services.h"
#include "vw/vw.h"

namespace {

constexpr int16_t kSizeOk = 0;
// VwInit takes two blocks of one size: the screen window's buffer and the
// composite buffer.
constexpr int32_t kStartBlocks = 2;

}  // namespace

void VwStart(int16_t rows, int16_t cols, int16_t& status) {
  int32_t bytes = 0;
  VwMemoryNeeded(rows, cols, bytes, status);
  if (status != kSizeOk) return;
  (void)shrinkHeap(-(kStartBlocks * bytes));
  VwInit(rows, cols, status);
}

void VwOpen(int16_t rows, int16_t cols, int16_t top, int16_t left,
            int16_t bottom, int16_t right, int16_t& handle, int16_t& status) {
  int32_t bytes = 0;
  VwMemoryNeeded(rows, cols, bytes, status);
  if (status != kSizeOk) return;
  // Given back even when VwCreate then refuses the rectangle; the memory
  // stays with DOS.
  (void)shrinkHeap(-bytes);
  VwCreate(rows, cols, top, left, bottom, right, handle, status);
}
