// The program's end: fatal errors with their report, Ctrl+Break, "Hit any
// key", and the way back to DOS with the start-up screen and vectors.
#include <stdint.h>

#include "console/services.h"
#include "console/services_internal.h"
#include "console/services_state.h"
#include "console/text_console_internal.h"
#include "machine/machine.h"

namespace consoleInternal {

const char kIllegalFunctionCall[] = "Illegal function call";
const char kOutOfMemory[] = "Out of memory";

namespace {

// Error codes kept in the fatal state (those of the BASIC runtime).
constexpr uint8_t kErrorIllegalFunctionCall = 5;
constexpr uint8_t kErrorOutOfMemory = 7;
constexpr uint8_t kErrorBreak = 255;

// Before "Hit any key" is answered: let keys already on their way arrive,
// so that only a key typed after the text ends the program.
constexpr uint16_t kFatalSettleTicks = 3;

// Passes of kIdleMs after which the settling wait gives up on the clock.
constexpr uint16_t kFatalSettleMaxPasses = 50;

// The program's name in fatal reports.
constexpr char kModuleName[] = "TARVO";

[[noreturn]] void fatalWithCode(uint8_t code, const char* message,
                                const char* location) {
  advanceLine();
  putText(textOf(message), true);
  putText(textOf(" in "), true);
  putText(textOf("module "), true);
  putText(textOf(kModuleName), true);
  putText(textOf(" at "), true);
  putText(textOf(location), true);
  advanceLine();
  services.fatalCode = code;
  finishProgram();
}

}  // namespace

void fatalError(const char* message, const char* location) {
  uint8_t code =
      message == kOutOfMemory ? kErrorOutOfMemory : kErrorIllegalFunctionCall;
  fatalWithCode(code, message, location);
}

void breakProgram() {
  dosFlushKeyboard();
  // The entry is over: "Hit any key" is answered without a cursor.
  hideCursor();
  putText(textOf("*Break*"), true);
  services.fatalCode = kErrorBreak;
  finishProgram();
}

void finishProgram() {
  if (services.fatalCode != 0) {
    advanceLine();
    putText(textOf("Hit any key to return to system"), true);
    const uint32_t start = services.ticks;
    for (uint16_t pass = 0; pass < kFatalSettleMaxPasses; ++pass) {
      if (services.ticks - start >= kFatalSettleTicks) break;
      pcIdle(kIdleMs);
    }
    dosFlushKeyboard();
    biosReadKey();
    advanceLine();
  }
  restoreStartupScreen();
  unhook();
  dosTerminate(0);
}

}  // namespace consoleInternal

using namespace consoleInternal;

void endProgram() {
  stepBoundary();
  finishProgram();
}
