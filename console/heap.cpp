// The heap: the program block beyond the program image, grown and shrunk
// through DOS.
#include <stdint.h>

#include "console/services.h"
#include "console/services_internal.h"
#include "console/services_state.h"
#include "machine/machine.h"

namespace consoleInternal {
namespace {

constexpr uint32_t kParagraphBytes = 16;

// Whole paragraphs for a byte count, a part paragraph counting as whole.
uint32_t paragraphsFor(uint32_t bytes) {
  return bytes / kParagraphBytes + (bytes % kParagraphBytes != 0 ? 1u : 0u);
}

}  // namespace

// Resizes the program block so that the heap has `paragraphs`, or as much
// of it as DOS allows when growing.
void resizeHeap(uint16_t paragraphs) {
  uint32_t wanted = static_cast<uint32_t>(kProgramImageParagraphs) + paragraphs;
  if (wanted > kMaxBlockParagraphs) wanted = kMaxBlockParagraphs;
  uint16_t psp = dosProgramSegment();
  uint16_t largest = 0;
  uint8_t error = 0;
  uint16_t block = static_cast<uint16_t>(wanted);
  if (!dosResize(psp, block, largest, error)) {
    if (largest <= kProgramImageParagraphs + services.heapParagraphs) return;
    block = largest;
    if (!dosResize(psp, block, largest, error)) return;
  }
  services.heapParagraphs =
      block > kProgramImageParagraphs
          ? static_cast<uint16_t>(block - kProgramImageParagraphs)
          : 0;
}

}  // namespace consoleInternal

using namespace consoleInternal;

int32_t shrinkHeap(int32_t bytes) {
  stepBoundary();
  if (bytes < 0) {
    // INT32_MIN included: its magnitude fits 32 unsigned bits.
    uint32_t paragraphs = paragraphsFor(0u - static_cast<uint32_t>(bytes));
    if (paragraphs > services.heapParagraphs)
      paragraphs = services.heapParagraphs;
    resizeHeap(static_cast<uint16_t>(services.heapParagraphs - paragraphs));
  } else if (bytes > 0) {
    uint32_t wanted =
        services.heapParagraphs + paragraphsFor(static_cast<uint32_t>(bytes));
    if (wanted > kMaxBlockParagraphs) wanted = kMaxBlockParagraphs;
    resizeHeap(static_cast<uint16_t>(wanted));
  }
  return static_cast<int32_t>(static_cast<uint32_t>(services.heapParagraphs) *
                              kParagraphBytes);
}
