// Running a command line through the command interpreter: the tail, the
// interpreter COMSPEC names, the heap and the hooks handed back for it.
#include <stdint.h>

#include "console/services.h"
#include "console/services_internal.h"
#include "console/services_state.h"
#include "console/text_console_internal.h"
#include "machine/machine.h"

namespace consoleInternal {
namespace {

// runCommand: the longest command line, and what goes before it in the
// tail. The machine's EXEC may carry less: DOS's tail holds 126 characters,
// "/C " and 123 of the line.
constexpr uint16_t kMaxCommandLine = 124;
constexpr uint16_t kTailPrefixLength = 3;

// The interpreter's path, zero-terminated.
constexpr uint16_t kMaxProgramPath = 256;

// DOS keeps an environment within 32 KiB.
constexpr uint16_t kMaxEnvironment = 0x8000;

constexpr char kComspecName[] = "COMSPEC=";
constexpr uint16_t kComspecNameLength = sizeof kComspecName - 1;

// The interpreter named by the first "COMSPEC=" entry of the environment,
// else the default. False when the name does not fit `path`.
bool findInterpreter(uint8_t (&path)[kMaxProgramPath]) {
  uint16_t environment = pcPeekWord(dosProgramSegment(), kPspEnvironment);
  uint16_t at = 0;
  while (at < kMaxEnvironment && pcPeekByte(environment, at) != 0) {
    uint16_t entry = at;
    while (at < kMaxEnvironment && pcPeekByte(environment, at) != 0) ++at;
    uint16_t length = static_cast<uint16_t>(at - entry);
    ++at;  // the entry's zero byte
    if (length < kComspecNameLength) continue;
    bool matches = true;
    for (uint16_t i = 0; i < kComspecNameLength; ++i) {
      if (pcPeekByte(environment, static_cast<uint16_t>(entry + i)) !=
          static_cast<uint8_t>(kComspecName[i])) {
        matches = false;
        break;
      }
    }
    if (!matches) continue;
    uint16_t valueLength = static_cast<uint16_t>(length - kComspecNameLength);
    if (valueLength >= kMaxProgramPath) return false;
    for (uint16_t i = 0; i < valueLength; ++i) {
      path[i] = pcPeekByte(
          environment, static_cast<uint16_t>(entry + kComspecNameLength + i));
    }
    path[valueLength] = 0;
    return true;
  }
  uint16_t i = 0;
  for (; kDefaultInterpreter[i] != 0; ++i) {
    path[i] = static_cast<uint8_t>(kDefaultInterpreter[i]);
  }
  path[i] = 0;
  return true;
}

}  // namespace
}  // namespace consoleInternal

using namespace consoleInternal;

void runCommand(Text commandLine) {
  stepBoundary();
  // A line the tail cannot carry whole is refused like a longer one, before
  // anything is done: a command runs whole or not at all.
  uint16_t longest = kMaxCommandLine;
  const uint8_t tailLimit = dosExecTailLimit();
  if (tailLimit < kTailPrefixLength + longest) {
    longest = tailLimit > kTailPrefixLength
                  ? static_cast<uint16_t>(tailLimit - kTailPrefixLength)
                  : 0;
  }
  if (commandLine.length > longest) {
    fatalError(kIllegalFunctionCall, "runCommand");
  }
  // Length byte, "/C ", the line and the carriage return.
  uint8_t tail[1 + kTailPrefixLength + kMaxCommandLine + 1];
  uint8_t length = 0;
  if (commandLine.length > 0) {
    tail[1] = '/';
    tail[2] = 'C';
    tail[3] = ' ';
    length = 3;
    for (uint16_t i = 0; i < commandLine.length; ++i) {
      tail[1 + length++] = commandLine.chars[i];
    }
  }
  tail[0] = length;
  tail[1 + length] = kCharCarriageReturn;

  uint8_t program[kMaxProgramPath];
  if (!findInterpreter(program)) fatalError(kIllegalFunctionCall, "runCommand");

  // Everything the heap holds goes back to DOS, and the start-up handlers
  // come back, so the command neither lacks memory nor drives our counters.
  uint16_t heapBefore = services.heapParagraphs;
  resizeHeap(0);
  unhook();
  uint8_t row = 0;
  uint8_t column = 0;
  nextCursor(row, column);
  showCursor(row, column, false);

  uint8_t result = dosExec(program, tail);

  resizeHeap(heapBefore);
  hook();
  cursorFromScreen();
  if (result == kDosNotEnoughMemory) fatalError(kOutOfMemory, "runCommand");
  if (result != kDosOk) fatalError(kIllegalFunctionCall, "runCommand");
}
