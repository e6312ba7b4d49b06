// TARVO.COM: runs a command at a chosen time of day, on a real PC under
// DOS. The command tail stays in the PSP, where the core reads it; only /?
// is answered here.
#include <stdint.h>

#include "app/tarvo.h"
#include "machine/dos/dos_machine.h"
#include "machine/machine.h"

namespace {

const char kUsage[] =
    "Usage: TARVO [/43]\r\n"
    "Runs a command line at a chosen time of day.\r\n"
    "\r\n"
    "Enter the start time as HH:MM:SS and the command line when asked; at\r\n"
    "that time the command runs through COMSPEC. Esc while waiting ends the\r\n"
    "program without running anything.\r\n"
    "\r\n"
    "  /43   use 43 rows on an EGA or VGA\r\n"
    "  /?    show this help\r\n"
    "\r\n"
    "Needs a 386 or better and DOS 3.3 or later.\r\n";

// "/?" as a word of the tail: at its start or after a blank.
bool askedForHelp() {
  const uint16_t psp = dosProgramSegment();
  uint8_t length = pcPeekByte(psp, kPspTail);
  if (length > kTailBytes) length = kTailBytes;
  uint8_t previous = ' ';
  for (uint8_t i = 0; i + 1 < length; ++i) {
    uint8_t ch = pcPeekByte(psp, static_cast<uint16_t>(kPspTail + 1 + i));
    uint8_t next = pcPeekByte(psp, static_cast<uint16_t>(kPspTail + 2 + i));
    if ((previous == ' ' || previous == '\t') && ch == '/' && next == '?') {
      return true;
    }
    previous = ch;
  }
  return false;
}

}  // namespace

extern "C" [[noreturn]] void dosMain() {
  if (askedForHelp()) {
    dosWriteOutput(kUsage, sizeof kUsage - 1);
    dosTerminate(0);
  }
  dosMachineStart();
  tarvoStart();
}
