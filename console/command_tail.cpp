// The command tail the program was started with, as DOS keeps it in the
// program segment prefix.
#include <stdint.h>

#include "console/services.h"
#include "console/services_internal.h"
#include "console/services_state.h"
#include "machine/machine.h"

using namespace consoleInternal;

String255 commandTail() {
  stepBoundary();
  uint16_t psp = dosProgramSegment();
  uint16_t length = pcPeekByte(psp, kPspTail);
  if (length > kTailBytes) length = kTailBytes;
  uint16_t at = 0;
  while (at < length &&
         pcPeekByte(psp, static_cast<uint16_t>(kPspTail + 1 + at)) == ' ') {
    ++at;
  }
  String255 text{};
  for (; at < length; ++at) {
    uint8_t ch = pcPeekByte(psp, static_cast<uint16_t>(kPspTail + 1 + at));
    if (ch == kCharCarriageReturn) break;
    if (ch >= 'a' && ch <= 'z') ch = static_cast<uint8_t>(ch - 32);
    appendChar(text, ch);
  }
  return text;
}
