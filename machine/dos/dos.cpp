// The DOS services (INT 21h) of a real PC, the hooked vectors and every way
// out of the program. The timer and keyboard vectors are the core's to hook;
// Ctrl+Break, Ctrl+C and critical errors are hooked here for the whole run,
// so that neither the keyboard nor DOS ends the program where it can be
// kept from it; where DOS ends it all the same, the program's terminate
// address leads through the clean-up that puts the vectors back. A vector
// that another program has hooked over cannot be put back: the entries it
// chains into then stay resident at the end.
#include <stdint.h>

#include "machine/dos/dos_machine.h"
#include "machine/dos/dos_pc.h"

extern "C" {
// machine/dos/interrupts.asm
void dosTimerEntry();
void dosKeyboardEntry();
void dosBreakEntry();
void dosCtrlCEntry();
void dosCriticalEntry();
void dosTerminateEntry();
extern FarPointer dosOldTimer;
extern FarPointer dosOldKeyboard;
extern FarPointer dosOldBreak;
extern uint8_t dosTimerActive;
extern uint8_t dosKeyboardActive;
extern uint8_t dosBreakActive;
extern FarPointer dosParentReturn;
// The end of the entries above, which the linker puts first in the image
// (programs/dos/com.ld): up to here (PSP, start-up jump, entries) is what
// stays resident.
extern char dosResidentEnd[];
uint32_t dosExecRaw(const uint8_t* path, void* parameterBlock);
// Called from the interrupt entries.
void dosTimerInterrupt();
void dosKeyboardInterrupt(uint32_t scanCode);
void dosProgramEnded();
}

InterruptHandler dosTimerHandler;
InterruptHandler dosKeyboardHandler;

namespace {

constexpr uint8_t kScanReleaseBit = 0x80;
constexpr uint8_t kScanOverrun = 0x00;
// The PSP's two file-control blocks, which EXEC takes from the tail.
constexpr uint16_t kFcbBytes = 37;
// Where DOS goes on when it ends the program: the PSP's terminate address,
// which it also puts back into vector 22h.
constexpr uint16_t kPspTerminateAddress = 0x000A;
constexpr uint8_t kVectorTerminate = 0x22;
// The BIOS's Ctrl+Break flag: bit 7 of 0040:0071h.
constexpr uint16_t kBdaBreakFlag = 0x0071;
constexpr uint8_t kBreakFlagBit = 0x80;
constexpr uint16_t kParagraphBytes = 16;
// A memory block's header, the paragraph before it: 'M', or 'Z' for the
// last, then its owner's PSP and its size in paragraphs.
constexpr uint8_t kArenaMiddle = 'M';
constexpr uint8_t kArenaLast = 'Z';
constexpr uint16_t kArenaOwner = 1;
constexpr uint16_t kArenaSize = 3;
constexpr uint16_t kMaxArenas = 4096;
constexpr uint8_t kMaxReleases = 64;

struct Hooks {
  bool started;
  FarPointer oldCtrlC;
  FarPointer oldCritical;
  uint8_t oldBreakChecking;  // DOS's BREAK setting at start
  bool timerHooked;
  bool keyboardHooked;
  bool servicesHooked;  // Ctrl+Break, Ctrl+C, critical error
  bool breakTaken;      // 1Bh was hooked over and could not be put back
  bool screenPutBack;   // dosTerminate: the core has put its screen back
};

Hooks hooks;

// One copy of the call for the whole file: each inlined copy costs more
// than the call.
__attribute__((noinline)) void dos(Registers& r) { softwareInterrupt<0x21>(r); }

FarPointer entryOf(void (*entry)()) {
  return FarPointer{static_cast<uint16_t>(reinterpret_cast<uintptr_t>(entry)),
                    programSegment()};
}

void setBreakChecking(uint8_t on) {
  Registers r = withAx(0x3301);
  r.dx = on;
  dos(r);
}

bool sameTarget(FarPointer a, FarPointer b) {
  return a.offset == b.offset && a.segment == b.segment;
}

// Puts `old` back into a vector that still leads to `entry`, and says so;
// one that leads elsewhere now belongs to whoever set it last and stays as
// it is.
bool giveBack(uint8_t vector, void (*entry)(), FarPointer old) {
  if (!sameTarget(readVector(vector), entryOf(entry))) return false;
  writeVector(vector, old);
  return true;
}

// The vectors and the BREAK setting are taken as they are now, not as they
// were at start: a resident program the command left keeps its hooks, behind
// ours while the program runs and alone after it.
void hookServices() {
  if (hooks.servicesHooked) return;
  // A Ctrl+Break vector taken over still chains to the entry: hooking it
  // again would chain the entry to itself.
  if (!hooks.breakTaken) dosOldBreak = readVector(kVectorCtrlBreak);
  hooks.oldCtrlC = readVector(kVectorCtrlC);
  hooks.oldCritical = readVector(kVectorCriticalError);
  Registers r = withAx(0x3300);
  dos(r);
  hooks.oldBreakChecking = static_cast<uint8_t>(r.dx & 1);
  if (!hooks.breakTaken) writeVector(kVectorCtrlBreak, entryOf(dosBreakEntry));
  dosBreakActive = 1;
  writeVector(kVectorCtrlC, entryOf(dosCtrlCEntry));
  writeVector(kVectorCriticalError, entryOf(dosCriticalEntry));
  // Without BREAK checking DOS looks for Ctrl+C only in its character
  // services, which the program does not use: a typed Ctrl+C stays a key.
  setBreakChecking(0);
  hooks.servicesHooked = true;
}

void unhookServices() {
  if (!hooks.servicesHooked) return;
  setBreakChecking(hooks.oldBreakChecking);
  dosBreakActive = 0;
  if (!hooks.breakTaken &&
      !giveBack(kVectorCtrlBreak, dosBreakEntry, dosOldBreak)) {
    hooks.breakTaken = true;
  }
  // DOS puts 23h and 24h back itself from the PSP when the program ends.
  giveBack(kVectorCtrlC, dosCtrlCEntry, hooks.oldCtrlC);
  giveBack(kVectorCriticalError, dosCriticalEntry, hooks.oldCritical);
  hooks.servicesHooked = false;
}

// The two vectors the core hooks: each with its handler, its entry in
// interrupts.asm and the vector found at start.
struct CoreVector {
  uint8_t vector;
  InterruptHandler* handler;
  bool* hooked;
  void (*entry)();
  FarPointer* old;
  uint8_t* active;  // the entry calls the handler; else it passes on
};

const CoreVector kCoreVectors[] = {
    {kVectorTimer, &dosTimerHandler, &hooks.timerHooked, dosTimerEntry,
     &dosOldTimer, &dosTimerActive},
    {kVectorKeyboard, &dosKeyboardHandler, &hooks.keyboardHooked,
     dosKeyboardEntry, &dosOldKeyboard, &dosKeyboardActive},
};

const CoreVector* coreVector(uint8_t vector) {
  for (const CoreVector& v : kCoreVectors) {
    if (v.vector == vector) return &v;
  }
  return nullptr;
}

void unhook(const CoreVector& v) {
  if (!*v.hooked) return;
  // A vector taken over since leads to whoever took it, and they chain to
  // the entry: it stays in place, passing every interrupt on while no
  // handler is set, and is not hooked again over them (which would chain
  // it to itself).
  if (giveBack(v.vector, v.entry, *v.old)) *v.hooked = false;
}

// DOS answers a failed call with the carry flag set and the error in AL.
bool dosFailed(const Registers& r, uint8_t& error) {
  if ((r.flags & kCarryFlag) == 0) return false;
  error = static_cast<uint8_t>(r.ax);
  return true;
}

void writeHandle(uint16_t handle, const char* text, uint16_t length) {
  Registers r = withAx(0x4000);
  r.bx = handle;
  r.cx = length;
  r.dx = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(text));
  dos(r);
}

// The first block other than the program's own that `owner` holds (its
// environment, a buffer an early end left), walking DOS's chain of memory
// blocks; 0 when there is none.
uint16_t otherBlockOf(uint16_t owner) {
  Registers r = withAx(0x5200);  // ES:BX-2: the first block's header
  dos(r);
  uint16_t arena = pcPeekWord(r.es, static_cast<uint16_t>(r.bx - 2));
  for (uint16_t n = 0; n < kMaxArenas; ++n) {
    const uint8_t kind = pcPeekByte(arena, 0);
    if (kind != kArenaMiddle && kind != kArenaLast) return 0;
    const uint16_t block = static_cast<uint16_t>(arena + 1);
    if (pcPeekWord(arena, kArenaOwner) == owner && block != owner) {
      return block;
    }
    const uint32_t next =
        static_cast<uint32_t>(block) + pcPeekWord(arena, kArenaSize);
    if (kind == kArenaLast || next > 0xFFFF) return 0;
    arena = static_cast<uint16_t>(next);
  }
  return 0;
}

// Text and its length, from the end of `line`; `line` has room for the
// longest message below.
struct Line {
  char text[80];
  uint8_t length;
};

__attribute__((noinline)) void append(Line& line, const char* text) {
  while (*text != 0) line.text[line.length++] = *text++;
}

// "TARVO keeps 352 bytes resident: vectors 08h 1Bh lead through it." on the
// console, on a line of its own.
void sayResident(uint16_t bytes) {
  Line line{};
  uint8_t row = 0;
  uint8_t column = 0;
  uint16_t shape = 0;
  biosGetCursor(row, column, shape);
  if (column != 0) append(line, "\r\n");
  append(line, "TARVO keeps ");
  char digits[6] = {};
  uint8_t at = 5;
  do {
    digits[--at] = static_cast<char>('0' + bytes % 10);
    bytes = static_cast<uint16_t>(bytes / 10);
  } while (bytes != 0);
  append(line, digits + at);
  append(line, " bytes resident: vectors");
  if (hooks.timerHooked) append(line, " 08h");
  if (hooks.keyboardHooked) append(line, " 09h");
  if (hooks.breakTaken) append(line, " 1Bh");
  append(line, " lead through it.\r\n");
  // Standard error: the console, even when the output goes to a file.
  writeHandle(2, line.text, line.length);
}

// Ends the program but for its first paragraphs, which hold the entries of
// the vectors that other programs have hooked over and chain into; all else
// the program holds goes back to DOS.
[[noreturn]] void stayResident(uint8_t status) {
  const uint16_t psp = programSegment();
  const uint16_t paragraphs = static_cast<uint16_t>(
      (reinterpret_cast<uintptr_t>(dosResidentEnd) + kParagraphBytes - 1) /
      kParagraphBytes);
  sayResident(static_cast<uint16_t>(paragraphs * kParagraphBytes));
  for (uint8_t n = 0; n < kMaxReleases; ++n) {
    const uint16_t block = otherBlockOf(psp);
    uint8_t error = 0;
    if (block == 0 || !dosRelease(block, error)) break;
  }
  pcPokeWord(psp, kPspEnvironment, 0);
  Registers r = withAx(static_cast<uint16_t>(0x3100 | status));
  r.dx = paragraphs;
  dos(r);
  for (;;) asm volatile("hlt");
}

}  // namespace

FarPointer readVector(uint8_t vector) {
  Registers r = withAx(static_cast<uint16_t>(0x3500 | vector));
  r.es = 0;
  dos(r);
  return FarPointer{r.bx, r.es};
}

void writeVector(uint8_t vector, FarPointer target) {
  // AH=25h takes the target in DS:DX; DS is the program's, so the segment
  // goes in through the caller-saved register pair below.
  uint16_t ax = static_cast<uint16_t>(0x2500 | vector);
  asm volatile(
      "pushw %%ds\n\t"
      "movw %[s], %%ds\n\t"
      "int $0x21\n\t"
      "popw %%ds"
      : "+a"(ax)
      : [s] "c"(target.segment), "d"(target.offset)
      : "memory", "cc");
}

void restoreAllVectors() {
  // Interrupts stay on: DOS sets a vector with them off, one at a time.
  for (const CoreVector& v : kCoreVectors) unhook(v);
  unhookServices();
}

extern "C" void dosTimerInterrupt() {
  if (dosTimerHandler != nullptr) dosTimerHandler();
}

extern "C" void dosKeyboardInterrupt(uint32_t scanCode) {
  // IRQ 1 comes for releases, E0h/E1h prefixes and controller answers too
  // (all with bit 7 set), and 00h for an overrun; only a make code is a key
  // going down.
  uint8_t code = static_cast<uint8_t>(scanCode);
  if ((code & kScanReleaseBit) != 0 || code == kScanOverrun) return;
  if (dosKeyboardHandler != nullptr) dosKeyboardHandler();
}

extern "C" void dosProgramEnded() {
  restoreAllVectors();
  // The handlers are gone with the program's memory.
  dosTimerActive = dosKeyboardActive = dosBreakActive = 0;
  writeVector(kVectorTerminate, dosParentReturn);
  // Ended where the core could not put its screen back itself: a 43-row
  // mode or a hidden cursor would outlive the program. Where it could, the
  // screen stays as it left it (a command's own mode among them).
  if (!hooks.screenPutBack) restoreStartupVideo();
}

void dosMachineStart() {
  hooks = Hooks{};
  recordStartupVideo();
  // However DOS ends the program, it goes through dosTerminateEntry first.
  const uint16_t psp = programSegment();
  dosParentReturn = FarPointer{pcPeekWord(psp, kPspTerminateAddress),
                               pcPeekWord(psp, kPspTerminateAddress + 2)};
  const FarPointer cleanUp = entryOf(dosTerminateEntry);
  pcPokeWord(psp, kPspTerminateAddress, cleanUp.offset);
  pcPokeWord(psp, kPspTerminateAddress + 2, cleanUp.segment);
  hooks.started = true;
  hookServices();
}

InterruptHandler dosGetVector(uint8_t vector) {
  // The vectors found before hooking are the BIOS's own to the core: the
  // entries chain to them themselves.
  const CoreVector* v = coreVector(vector);
  return v != nullptr && *v->hooked ? *v->handler : nullptr;
}

void dosSetVector(uint8_t vector, InterruptHandler handler) {
  // The other vectors are this machine's own for the whole run.
  const CoreVector* v = coreVector(vector);
  if (v == nullptr) return;
  if (handler == nullptr) {
    *v->active = 0;
    unhook(*v);
    *v->handler = nullptr;
    return;
  }
  *v->handler = handler;
  if (!*v->hooked) {
    // Chained to whatever the vector holds now (see hookServices).
    *v->old = readVector(v->vector);
    writeVector(v->vector, entryOf(v->entry));
    *v->hooked = true;
  }
  *v->active = 1;
}

bool dosAllocate(uint16_t paragraphs, uint16_t& segment, uint16_t& largest,
                 uint8_t& error) {
  Registers r = withAx(0x4800);
  r.bx = paragraphs;
  dos(r);
  if (dosFailed(r, error)) {
    largest = r.bx;
    return false;
  }
  segment = r.ax;
  return true;
}

bool dosRelease(uint16_t segment, uint8_t& error) {
  Registers r = withAx(0x4900);
  r.es = segment;
  dos(r);
  return !dosFailed(r, error);
}

bool dosResize(uint16_t segment, uint16_t paragraphs, uint16_t& largest,
               uint8_t& error) {
  // The program's own segment holds its code and stack: it never shrinks
  // below them.
  if (segment == programSegment() && paragraphs < kProgramImageParagraphs) {
    paragraphs = kProgramImageParagraphs;
  }
  Registers r = withAx(0x4A00);
  r.es = segment;
  r.bx = paragraphs;
  dos(r);
  if (dosFailed(r, error)) {
    largest = r.bx;
    return false;
  }
  return true;
}

uint16_t dosProgramSegment() { return programSegment(); }

void dosGetTime(uint8_t& hours, uint8_t& minutes, uint8_t& seconds,
                uint8_t& hundredths) {
  Registers r = withAx(0x2C00);
  dos(r);
  hours = static_cast<uint8_t>(r.cx >> 8);
  minutes = static_cast<uint8_t>(r.cx);
  seconds = static_cast<uint8_t>(r.dx >> 8);
  hundredths = static_cast<uint8_t>(r.dx);
}

void dosGetDate(uint16_t& year, uint8_t& month, uint8_t& day) {
  Registers r = withAx(0x2A00);
  dos(r);
  year = r.cx;
  month = static_cast<uint8_t>(r.dx >> 8);
  day = static_cast<uint8_t>(r.dx);
}

uint8_t dosExec(const uint8_t* program, const uint8_t* tail) {
  // DOS fills the child's file-control blocks from the first two names of
  // the tail, as COMMAND.COM would.
  static uint8_t fcb1[kFcbBytes];
  static uint8_t fcb2[kFcbBytes];
  for (uint16_t i = 0; i < kFcbBytes; ++i) fcb1[i] = fcb2[i] = 0;
  uint16_t at = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(tail) + 1);
  uint16_t end = static_cast<uint16_t>(at + tail[0]);
  Registers r = withAx(0x2901);  // skip leading separators
  r.si = at;
  r.di = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(fcb1));
  dos(r);
  if (r.si <= end) {
    r.ax = 0x2901;
    r.di = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(fcb2));
    dos(r);
  }

  struct ParameterBlock {
    uint16_t environment;  // 0: a copy of the program's own
    FarPointer tail;
    FarPointer fcb1;
    FarPointer fcb2;
  } __attribute__((packed));
  const uint16_t self = programSegment();
  ParameterBlock block{
      0,
      {static_cast<uint16_t>(reinterpret_cast<uintptr_t>(tail)), self},
      {static_cast<uint16_t>(reinterpret_cast<uintptr_t>(fcb1)), self},
      {static_cast<uint16_t>(reinterpret_cast<uintptr_t>(fcb2)), self}};

  // The command gets the handlers found before hooking, so that its own
  // Ctrl+C and errors end it and not this program; the core has put back
  // the timer and keyboard ones. Hooking again afterwards takes the vectors
  // as the command left them.
  const bool servicesHooked = hooks.servicesHooked;
  unhookServices();
  // A Ctrl+Break typed while the program ran is over: DOS must not take
  // the BIOS's flag for one that ends the command.
  pcPokeByte(kBiosDataSegment, kBdaBreakFlag,
             static_cast<uint8_t>(pcPeekByte(kBiosDataSegment, kBdaBreakFlag) &
                                  ~kBreakFlagBit));
  uint32_t result = dosExecRaw(program, &block);
  if (servicesHooked) hookServices();
  return static_cast<uint8_t>(result);
}

uint8_t dosExecTailLimit() { return kMaxTail; }

void dosWriteChar(uint8_t ch) {
  // Straight to the BIOS teletype: DOS's character output would look for
  // Ctrl+C in the keyboard buffer and take it away from the line editor.
  biosTeletype(ch);
}

void dosFlushKeyboard() {
  // The BIOS buffer, emptied through the BIOS, for the same reason.
  uint16_t key = 0;
  for (uint16_t n = 0; n < 64 && biosTestKey(key); ++n) biosReadKey();
}

void dosWriteOutput(const char* text, uint16_t length) {
  writeHandle(1, text, length);
}

void dosTerminate(uint8_t status) {
  restoreAllVectors();
  hooks.screenPutBack = true;
  for (const CoreVector& v : kCoreVectors) *v.active = 0;
  if (hooks.timerHooked || hooks.keyboardHooked || hooks.breakTaken) {
    stayResident(status);
  }
  Registers r = withAx(static_cast<uint16_t>(0x4C00 | status));
  dos(r);
  for (;;) asm volatile("hlt");
}
