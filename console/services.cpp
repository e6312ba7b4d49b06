// System services: clock, date and command tail, pauses, the one-second
// timer event, running a command through the command interpreter, the heap,
// fatal errors and the program's end. Ticks and key-downs are counted from
// the timer and keyboard interrupts; the timer event's handler itself runs
// only at step boundaries.
#include "console/services.h"

#include <stdint.h>

#include "console/services_internal.h"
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

// setTimer's range: one second to one day.
constexpr int32_t kTimerMinSeconds = 1;
constexpr int32_t kTimerMaxSeconds = 86400;
// From this many seconds on a pause is not timed: it waits for a key or the
// timer event only.
constexpr int32_t kUntimedPauseSeconds = 131072;
// How long a pause dozes between looks at the counters.
constexpr uint16_t kIdleMs = 10;

// Before "Hit any key" is answered: let keys already on their way arrive,
// so that only a key typed after the text ends the program.
constexpr uint16_t kFatalSettleTicks = 3;
// Passes of kIdleMs after which the settling wait gives up on the clock.
constexpr uint16_t kFatalSettleMaxPasses = 50;

// The whole program block a resize may ask for.
constexpr uint16_t kMaxBlockParagraphs = 0xFFFF;
constexpr uint32_t kParagraphBytes = 16;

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

// The program's name in fatal reports.
constexpr char kModuleName[] = "TARVO";

struct Services {
  // Timer event.
  uint32_t interval;   // ticks between expiries
  uint32_t countdown;  // ticks until the next expiry
  void (*handler)();   // the application's routine; null until setTimer
  bool timerOn;        // enableTimer was called
  bool suspended;      // its handler is running
  bool pending;        // expired and not delivered yet
  // Counted by the interrupt hooks.
  uint32_t ticks;     // timer ticks seen
  uint32_t keyDowns;  // key-downs seen, shift keys alone included
  uint32_t expiries;  // timer event expiries
  // Hooks.
  InterruptHandler oldTimer;  // vectors found at start, put back at the end
  InterruptHandler oldKeyboard;
  bool hooked;  // our handlers are installed
  // Heap: the program block beyond the program image.
  uint16_t heapParagraphs;
  // Fatal state: 0 while the program runs normally.
  uint8_t fatalCode;
};

Services services;

void timerHook() {
  ++services.ticks;
  if (services.timerOn) {
    if (services.countdown > 1) {
      --services.countdown;
    } else {
      // Reloaded at once, so the period does not depend on the handler.
      services.countdown = services.interval;
      services.pending = true;
      ++services.expiries;
    }
  }
  if (services.oldTimer != nullptr) services.oldTimer();
}

void keyboardHook() {
  ++services.keyDowns;
  if (services.oldKeyboard != nullptr) services.oldKeyboard();
}

void hook() {
  dosSetVector(kVectorTimer, timerHook);
  dosSetVector(kVectorKeyboard, keyboardHook);
  services.hooked = true;
}

void unhook() {
  if (!services.hooked) return;
  dosSetVector(kVectorTimer, services.oldTimer);
  dosSetVector(kVectorKeyboard, services.oldKeyboard);
  services.hooked = false;
}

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

// Whole paragraphs for a byte count, a part paragraph counting as whole.
uint32_t paragraphsFor(uint32_t bytes) {
  return bytes / kParagraphBytes + (bytes % kParagraphBytes != 0 ? 1u : 0u);
}

void appendDigits(String255& text, uint16_t value, uint8_t digits) {
  uint8_t at = static_cast<uint8_t>(text.length + digits);
  for (uint8_t i = 0; i < digits; ++i) {
    text.chars[at - 1 - i] = static_cast<uint8_t>('0' + value % 10);
    value = static_cast<uint16_t>(value / 10);
  }
  text.length = at;
}

void appendChar(String255& text, uint8_t ch) { text.chars[text.length++] = ch; }

// Three numbers joined by a separator ("HH:MM:SS", "MM-DD-YYYY"): two digits
// each but the last, which has lastDigits; only the low digits show.
String255 threeFields(uint16_t first, uint16_t second, uint16_t third,
                      uint8_t separator, uint8_t lastDigits) {
  String255 text{};
  appendDigits(text, first, 2);
  appendChar(text, separator);
  appendDigits(text, second, 2);
  appendChar(text, separator);
  appendDigits(text, third, lastDigits);
  return text;
}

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

void stepBoundary() {
  pcDisableInterrupts();
  bool deliver = services.timerOn && services.pending && !services.suspended &&
                 services.handler != nullptr;
  if (deliver) {
    services.pending = false;
    services.suspended = true;
  }
  pcEnableInterrupts();
  if (!deliver) return;
  services.handler();
  services.suspended = false;
}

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

void consoleStart() {
  services = Services{};
  startText();

  // Claim all conventional memory: asking for everything fails and tells
  // how much there is.
  resizeHeap(kMaxBlockParagraphs);

  services.oldTimer = dosGetVector(kVectorTimer);
  services.oldKeyboard = dosGetVector(kVectorKeyboard);
  hook();
}

uint32_t secondsToTicks(uint32_t seconds) {
  uint32_t remainder = seconds % 5;
  return 18 * seconds + seconds / 5 + (remainder >= 3 ? 1u : 0u);
}

String255 clockTime() {
  stepBoundary();
  uint8_t hours = 0;
  uint8_t minutes = 0;
  uint8_t seconds = 0;
  uint8_t hundredths = 0;
  dosGetTime(hours, minutes, seconds, hundredths);
  uint16_t h = hours;
  uint16_t m = minutes;
  uint16_t s = seconds;
  // Rounded to the nearest second; the hour is not wrapped, so the last
  // half second of the day reads 24:00:00.
  if (hundredths >= 50) {
    if (++s >= 60) {
      s = 0;
      if (++m >= 60) {
        m = 0;
        ++h;
      }
    }
  }
  return threeFields(h, m, s, ':', 2);
}

String255 clockDate() {
  stepBoundary();
  uint16_t year = 0;
  uint8_t month = 0;
  uint8_t day = 0;
  dosGetDate(year, month, day);
  return threeFields(month, day, year, '-', 4);
}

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

void pause(int32_t seconds) {
  stepBoundary();
  bool timed = seconds > 0 && seconds < kUntimedPauseSeconds;
  uint32_t span = timed ? secondsToTicks(static_cast<uint32_t>(seconds)) : 0;
  uint32_t startTicks = services.ticks;
  uint32_t startKeys = services.keyDowns;
  uint32_t startExpiries = services.expiries;
  // The counters move only inside pcIdle, from the interrupt hooks.
  for (;;) {
    if (services.keyDowns != startKeys) return;
    if (services.expiries != startExpiries) return;
    if (timed && services.ticks - startTicks >= span) return;
    pcIdle(kIdleMs);
  }
}

void setTimer(int32_t seconds, void (*handler)()) {
  stepBoundary();
  if (seconds < kTimerMinSeconds || seconds > kTimerMaxSeconds) {
    fatalError(kIllegalFunctionCall, "setTimer");
  }
  pcDisableInterrupts();
  services.interval = secondsToTicks(static_cast<uint32_t>(seconds));
  services.handler = handler;
  pcEnableInterrupts();
}

void enableTimer() {
  stepBoundary();
  // Without setTimer there is nothing to count towards.
  if (services.interval == 0) return;
  pcDisableInterrupts();
  services.countdown = services.interval;
  services.pending = false;
  services.timerOn = true;
  pcEnableInterrupts();
}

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

void endProgram() {
  stepBoundary();
  finishProgram();
}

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
