// FEEDER.COM: runs a program under test as a child and plays a script to it
// from the timer interrupt: keys raised as real keyboard interrupts, waits
// for a text on the screen, screen dumps. Afterwards it writes what it saw
// (the child's exit, the vectors and free memory before and after) to
// RESULT.TXT; with them the BREAK setting and the video state (the BIOS
// data area's rows, cell height and VGA display data, and the CRT
// controller's cursor start and end lines) before and after. DOSBox has no
// scripted input of its own; this is it.
//
// Waits are looked at on every timer tick and on every video call of the
// child's (INT 10h): a window system's refresh ends by placing the cursor,
// so a frame is seen as it ends, however many frames a tick holds.
//
// Usage: FEEDER script-file. Script lines (one command each):
//   run PATH TAIL      the program and its tail (first line)
//   after PATH TAIL    a program run once the child has ended and what it
//                      left is taken (a resident program's remover); the
//                      vectors and free memory after it go to RESULT.TXT
//   memory N           leave the child about N paragraphs (hex)
//   dosbreak on        BREAK checking on while the child runs
//   video AX BX CX     an INT 10h call (hex) before the child starts, to
//                      give it another screen to find (a mode, a character
//                      set, a cursor shape); the feeder's own mode 3 comes
//                      back afterwards
//   wait TEXT          until TEXT shows on the screen (at most 40 s)
//   waitscreen NAME    until the screen is the one in file NAME, in the
//                      snap format (at most 40 s)
//   delay N            N timer ticks
//   key HHHH           one key: scan code and character (hex)
//   type TEXT          keys for the characters of TEXT
//   typetime N         the time N seconds from now, as HH:MM:SS
//   enter / esc / ctrlc / break / shift
//   flood N            N keys as fast as the keyboard takes them
//   snap NAME          the screen now (rows, cols, mode, then the cells)
//   mark NAME          the time now, into RESULT.TXT: ticks, the timer's
//                      count to the microsecond, the feeder's own time so
//                      far and the child's cursor-shape calls (its frames)
//   abort              DOS ends the child at its next video call, as it
//                      does after an Abort answer to a critical error: the
//                      child's own code never runs again (exit 00ABh)
//   ended              until the child has ended (at most 40 s)
//   steal              points vector 1Bh at the feeder, as a resident
//                      program woken while the child runs would; the child
//                      must leave it so (the vector is put back afterwards,
//                      and what the child left resident for it is freed
//                      and counted: "left" in RESULT.TXT)
#include <stdint.h>

#include "machine/dos/dos_machine.h"
#include "machine/dos/dos_pc.h"
#include "machine/machine.h"
#include "test_support/dos_memory.h"

extern "C" {
// feeder.asm: the keyboard entry in front of the BIOS's.
void feederKeyboardEntry();
void feederBreakEntry();
extern uint32_t feederOldKeyboard;
void feederVideoEntry();
extern uint32_t feederOldVideo;
void feederVideo(uint32_t ax);
// Called from feederKeyboardEntry with the byte read from port 60h; returns
// nonzero when the interrupt was one of ours and is finished.
uint32_t feederKeyboard(uint32_t portByte);
}

namespace {

enum Op : uint8_t {
  kOpWait,
  kOpWaitScreen,
  kOpDelay,
  kOpKey,
  kOpType,
  kOpTypeTime,
  kOpFlood,
  kOpSnap,
  kOpMark,
  kOpAbort,
  kOpSteal,
  kOpEnded
};

constexpr uint16_t kMaxSteps = 64;
constexpr uint16_t kTextMax = 48;
constexpr uint16_t kWaitTicks = 728;  // 40 s
constexpr uint16_t kSnapCells = 80 * 43;
constexpr uint8_t kMaxSnaps = 3;
constexpr uint16_t kKeyBreak = 0xFFFF;  // stands for Ctrl+Break
constexpr uint16_t kKeyShift = 0xFFFE;  // a key-down that types nothing
constexpr uint8_t kVectorVideo = 0x10;
// The exit status of a child that an abort step ended.
constexpr uint8_t kAbortStatus = 0xAB;

struct Step {
  Op op;
  uint16_t value;
  uint8_t length;
  char text[kTextMax];
};

struct Snap {
  char name[13];
  uint8_t rows;
  uint8_t cols;
  uint8_t mode;
  uint16_t cells[kSnapCells];
};

// Script and progress; the timer and keyboard interrupts work on these.
Step steps[kMaxSteps];
uint16_t stepCount;
volatile uint16_t current;
uint16_t stepTicks;  // ticks spent in the current step
uint16_t typed;      // characters of a type step sent so far
char timeText[8];
volatile uint32_t ticks;
volatile uint16_t keyToSend;
volatile bool keyPending;
volatile bool childEnded;  // keys from now on would reach DOS: none are sent
uint16_t floodLeft;
uint16_t timeouts;
uint16_t firstTimeout = 0xFFFF;
uint16_t dropped;
uint8_t lastPortByte;
uint16_t sentKeys;
Snap snaps[kMaxSnaps];
uint8_t snapCount;
Snap reference;  // the screen a waitscreen step waits for
char markNames[8][13];
uint32_t markTicks[8];
uint32_t markBiosTicks[8];
uint32_t markStamps[8];
uint32_t markFeederTime[8];
uint16_t markFrames[8];
uint8_t markCount;

// Time in counts of the timer's 1.193182 MHz clock: ticks * 65536 plus the
// counts into the tick. eventStamp is when the handler now running began;
// feederTime adds up the counts the feeder's handlers spent while the child
// ran, which a duration can take out again.
uint32_t eventStamp;
uint32_t feederTime;
uint16_t frames;    // the child's INT 10h AH=01h calls
uint8_t timerMode;  // channel 0's counting mode, as the timer reports it

uint8_t runPath[80];
uint8_t runTail[128];
uint8_t afterPath[80];
uint8_t afterTail[128];
uint16_t leaveParagraphs;
bool breakOn;  // BREAK checking on for the child
// The video lines' calls.
constexpr uint8_t kMaxVideoCalls = 8;
Registers videoCalls[kMaxVideoCalls];
uint8_t videoCallCount;
uint32_t stolenBreak;  // where the steal step pointed vector 1Bh, or 0

// ---------------------------------------------------------------------------
// Small helpers.

uint16_t length(const char* s) {
  uint16_t n = 0;
  while (s[n] != 0) ++n;
  return n;
}

void writeStdout(const char* s) { dosWriteOutput(s, length(s)); }

uint16_t hexValue(const char* s, uint16_t n) {
  uint16_t v = 0;
  for (uint16_t i = 0; i < n; ++i) {
    char c = s[i];
    uint16_t d = c >= '0' && c <= '9'   ? static_cast<uint16_t>(c - '0')
                 : c >= 'a' && c <= 'f' ? static_cast<uint16_t>(c - 'a' + 10)
                 : c >= 'A' && c <= 'F' ? static_cast<uint16_t>(c - 'A' + 10)
                                        : 0;
    v = static_cast<uint16_t>(v * 16 + d);
  }
  return v;
}

bool startsWith(const char* line, uint16_t n, const char* word) {
  uint16_t w = length(word);
  if (n < w) return false;
  for (uint16_t i = 0; i < w; ++i) {
    if (line[i] != word[i]) return false;
  }
  return n == w || line[w] == ' ';
}

// The key a PC keyboard gives for an ASCII character (scan code, character).
uint16_t keyOf(char c) {
  static const char rows[4][14] = {"1234567890-=", "qwertyuiop[]",
                                   "asdfghjkl;'`", "zxcvbnm,./"};
  static const uint8_t firstScan[4] = {0x02, 0x10, 0x1E, 0x2C};
  static const char shifted[] = "!@#$%^&*()_+";
  uint8_t ch = static_cast<uint8_t>(c);
  char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
  if (c == ' ') return 0x3920;
  if (c == ':') return 0x273A;
  if (c == '\\') return 0x2B5C;
  if (c == '>') return 0x343E;
  if (c == '<') return 0x333C;
  for (uint8_t r = 0; r < 4; ++r) {
    for (uint8_t i = 0; rows[r][i] != 0; ++i) {
      if (rows[r][i] == lower)
        return static_cast<uint16_t>(((firstScan[r] + i) << 8) | ch);
    }
  }
  for (uint8_t i = 0; shifted[i] != 0; ++i) {
    if (shifted[i] == c) return static_cast<uint16_t>(((0x02 + i) << 8) | ch);
  }
  return ch;
}

// ---------------------------------------------------------------------------
// DOS calls only the feeder needs (never from an interrupt).

uint16_t nearOf(const void* p) {
  return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(p));
}

// One of the feeder's own entries as a vector holds it.
uint32_t feederEntry(void (*entry)()) {
  return (static_cast<uint32_t>(dosProgramSegment()) << 16) |
         static_cast<uint16_t>(reinterpret_cast<uintptr_t>(entry));
}

uint32_t feederVector(uint8_t vector) {
  FarPointer v = readVector(vector);
  return (static_cast<uint32_t>(v.segment) << 16) | v.offset;
}

// Frees the blocks that programs the feeder started left behind (a block
// whose owner's PSP names the feeder as its parent), and gives their
// paragraphs.
uint16_t releaseChildrensBlocks() {
  const uint16_t self = dosProgramSegment();
  uint16_t total = 0;
  for (uint8_t pass = 0; pass < 16; ++pass) {
    Registers r = withAx(0x5200);  // ES:BX-2: the first block's header
    softwareInterrupt<0x21>(r);
    uint16_t arena = pcPeekWord(r.es, static_cast<uint16_t>(r.bx - 2));
    uint16_t found = 0;
    uint16_t size = 0;
    for (uint16_t n = 0; n < 4096 && found == 0; ++n) {
      const uint8_t kind = pcPeekByte(arena, 0);
      if (kind != 'M' && kind != 'Z') break;
      const uint16_t owner = pcPeekWord(arena, 1);
      size = pcPeekWord(arena, 3);
      if (owner > 8 && owner != self && pcPeekWord(owner, 0x16) == self) {
        found = static_cast<uint16_t>(arena + 1);
        break;
      }
      if (kind == 'Z') break;
      arena = static_cast<uint16_t>(arena + size + 1);
    }
    uint8_t error = 0;
    if (found == 0 || !dosRelease(found, error)) break;
    total = static_cast<uint16_t>(total + size);
  }
  return total;
}

void feederSetVector(uint8_t vector, uint32_t target) {
  writeVector(vector, FarPointer{static_cast<uint16_t>(target),
                                 static_cast<uint16_t>(target >> 16)});
}

bool feederReadFile(const char* name, char* buffer, uint16_t capacity,
                    uint16_t& got) {
  Registers r = withAx(0x3D00);
  r.dx = nearOf(name);
  softwareInterrupt<0x21>(r);
  if ((r.flags & kCarryFlag) != 0) return false;
  const uint16_t handle = r.ax;
  r = withAx(0x3F00);
  r.bx = handle;
  r.cx = capacity;
  r.dx = nearOf(buffer);
  softwareInterrupt<0x21>(r);
  got = (r.flags & kCarryFlag) != 0 ? 0 : r.ax;
  r = withAx(0x3E00);
  r.bx = handle;
  softwareInterrupt<0x21>(r);
  return true;
}

void feederWriteFile(const char* name, const void* data, uint16_t bytes) {
  Registers r = withAx(0x3C00);
  r.dx = nearOf(name);
  softwareInterrupt<0x21>(r);
  if ((r.flags & kCarryFlag) != 0) return;
  const uint16_t handle = r.ax;
  r = withAx(0x4000);
  r.bx = handle;
  r.cx = bytes;
  r.dx = nearOf(data);
  softwareInterrupt<0x21>(r);
  r = withAx(0x3E00);
  r.bx = handle;
  softwareInterrupt<0x21>(r);
}

// AH=4Dh: how the child ended (AH) and its exit status (AL).
uint16_t feederChildExit() {
  Registers r = withAx(0x4D00);
  softwareInterrupt<0x21>(r);
  return r.ax;
}

struct Out {
  char text[2048];
  uint16_t n;
  void put(const char* s) {
    while (*s != 0 && n < sizeof text) text[n++] = *s++;
  }
  void number(uint32_t v) {
    char digits[11];
    uint8_t k = 0;
    do {
      digits[k++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v != 0);
    while (k > 0 && n < sizeof text) text[n++] = digits[--k];
  }
  void field(const char* label, uint32_t v) {
    put(label);
    number(v);
  }
  void hex(uint32_t v, uint8_t places) {
    for (int8_t i = static_cast<int8_t>(places - 1); i >= 0; --i) {
      uint8_t d = static_cast<uint8_t>((v >> (i * 4)) & 0xF);
      if (n < sizeof text)
        text[n++] = static_cast<char>(d < 10 ? '0' + d : 'A' + d - 10);
    }
  }
};
Out out;

// ---------------------------------------------------------------------------
// The script.

// A waitscreen step's screen, from its file (rows, cols, mode, cells).
bool loadReference(const Step& s) {
  char name[13];
  uint8_t k = 0;
  for (; k < s.length && k < 12; ++k) name[k] = s.text[k];
  name[k] = 0;
  uint16_t got = 0;
  if (!feederReadFile(name, reinterpret_cast<char*>(&reference.rows),
                      static_cast<uint16_t>(3 + sizeof reference.cells), got) ||
      got < 3 || reference.cols != 80 || reference.rows == 0 ||
      reference.rows > 43 || got != 3 + reference.rows * reference.cols * 2) {
    return false;
  }
  return true;
}

bool parseScript(const char* text, uint16_t n) {
  uint16_t at = 0;
  while (at < n) {
    uint16_t end = at;
    while (end < n && text[end] != '\r' && text[end] != '\n') ++end;
    const char* line = text + at;
    uint16_t len = static_cast<uint16_t>(end - at);
    at = static_cast<uint16_t>(end + 1);
    if (len == 0) continue;
    const bool after = startsWith(line, len, "after");
    if (after || startsWith(line, len, "run")) {
      uint8_t* path = after ? afterPath : runPath;
      uint8_t* tail = after ? afterTail : runTail;
      uint16_t i = after ? 6 : 4;
      uint16_t p = 0;
      while (i < len && line[i] != ' ' && p + 1u < sizeof runPath)
        path[p++] = static_cast<uint8_t>(line[i++]);
      path[p] = 0;
      uint16_t t = 0;
      while (i < len && t < 126)
        tail[1 + t++] = static_cast<uint8_t>(line[i++]);
      tail[0] = static_cast<uint8_t>(t);
      tail[1 + t] = 13;
      continue;
    }
    if (startsWith(line, len, "video")) {
      if (videoCallCount >= kMaxVideoCalls || len < 10) return false;
      Registers& r = videoCalls[videoCallCount++];
      r = Registers{};
      uint16_t* fields[3] = {&r.ax, &r.bx, &r.cx};
      for (uint16_t f = 0, i = 6; f < 3 && i + 4 <= len; ++f, i += 5)
        *fields[f] = hexValue(line + i, 4);
      continue;
    }
    if (startsWith(line, len, "memory")) {
      leaveParagraphs = hexValue(line + 7, static_cast<uint16_t>(len - 7));
      continue;
    }
    if (startsWith(line, len, "dosbreak")) {
      breakOn =
          len > 9 && startsWith(line + 9, static_cast<uint16_t>(len - 9), "on");
      continue;
    }
    if (stepCount >= kMaxSteps) return false;
    Step& s = steps[stepCount++];
    s = Step{};
    auto takeText = [&](uint16_t from) {
      uint16_t k = 0;
      for (uint16_t i = from; i < len && k < kTextMax; ++i)
        s.text[k++] = line[i];
      s.length = static_cast<uint8_t>(k);
    };
    auto number = [&](uint16_t from) {
      uint16_t v = 0;
      for (uint16_t i = from; i < len; ++i)
        v = static_cast<uint16_t>(v * 10 + (line[i] - '0'));
      return v;
    };
    if (startsWith(line, len, "waitscreen")) {
      s.op = kOpWaitScreen;
      takeText(11);
      if (!loadReference(s)) return false;
    } else if (startsWith(line, len, "wait")) {
      s.op = kOpWait;
      takeText(5);
    } else if (startsWith(line, len, "delay")) {
      s.op = kOpDelay;
      s.value = number(6);
    } else if (startsWith(line, len, "key")) {
      s.op = kOpKey;
      s.value = hexValue(line + 4, 4);
    } else if (startsWith(line, len, "typetime")) {
      s.op = kOpTypeTime;
      s.value = number(9);
    } else if (startsWith(line, len, "type")) {
      s.op = kOpType;
      takeText(5);
    } else if (startsWith(line, len, "enter")) {
      s.op = kOpKey;
      s.value = kKeyEnter;
    } else if (startsWith(line, len, "esc")) {
      s.op = kOpKey;
      s.value = kKeyEsc;
    } else if (startsWith(line, len, "ctrlc")) {
      s.op = kOpKey;
      s.value = 0x2E03;
    } else if (startsWith(line, len, "break")) {
      s.op = kOpKey;
      s.value = kKeyBreak;
    } else if (startsWith(line, len, "shift")) {
      s.op = kOpKey;
      s.value = kKeyShift;
    } else if (startsWith(line, len, "flood")) {
      s.op = kOpFlood;
      s.value = number(6);
    } else if (startsWith(line, len, "snap")) {
      s.op = kOpSnap;
      takeText(5);
    } else if (startsWith(line, len, "mark")) {
      s.op = kOpMark;
      takeText(5);
    } else if (startsWith(line, len, "abort")) {
      s.op = kOpAbort;
    } else if (startsWith(line, len, "steal")) {
      s.op = kOpSteal;
    } else if (startsWith(line, len, "ended")) {
      s.op = kOpEnded;
    } else
      return false;
  }
  return runPath[0] != 0;
}

// ---------------------------------------------------------------------------
// Interrupt side.

uint16_t videoSegment() {
  return pcPeekByte(kBiosDataSegment, kBdaVideoMode) == kModeMono80
             ? kMonoVideoSegment
             : kColourVideoSegment;
}

uint8_t screenRows() {
  uint8_t less1 = pcPeekByte(kBiosDataSegment, kBdaScreenRowsLess1);
  return less1 >= 24 && less1 < 43 ? static_cast<uint8_t>(less1 + 1) : 25;
}

bool screenShows(const Step& s) {
  const uint16_t segment = videoSegment();
  const uint16_t cells = static_cast<uint16_t>(screenRows() * 80);
  for (uint16_t start = 0; start + s.length <= cells; ++start) {
    uint8_t k = 0;
    while (k < s.length &&
           pcPeekByte(segment, static_cast<uint16_t>((start + k) * 2)) ==
               static_cast<uint8_t>(s.text[k])) {
      ++k;
    }
    if (k == s.length) return true;
  }
  return false;
}

bool screenIsReference() {
  if (screenRows() != reference.rows ||
      pcPeekByte(kBiosDataSegment, kBdaVideoMode) != reference.mode) {
    return false;
  }
  const uint16_t segment = videoSegment();
  for (uint16_t i = 0; i < reference.rows * 80; ++i) {
    if (pcPeekWord(segment, static_cast<uint16_t>(i * 2)) != reference.cells[i])
      return false;
  }
  return true;
}

void outPort(uint16_t port, uint8_t value) {
  asm volatile("outb %%al, %%dx" : : "a"(value), "d"(port));
}

// The time now (see eventStamp); interrupts must be off. The read-back
// command latches channel 0's status and count together. In mode 3 (the
// BIOS's square wave) the count runs down twice a tick in steps of two,
// and the output pin tells the halves apart.
uint32_t timerStamp() {
  outPort(0x43, 0xC2);
  const uint8_t status = pcInPort(0x40);
  const uint8_t low = pcInPort(0x40);
  const uint8_t high = pcInPort(0x40);
  const uint32_t count = (static_cast<uint32_t>(high) << 8 | low) == 0
                             ? 0x10000u
                             : (static_cast<uint32_t>(high) << 8 | low);
  timerMode = static_cast<uint8_t>((status >> 1) & 3);
  uint32_t into = 0x10000u - count;
  if (timerMode == 3) {
    into = into / 2 + ((status & 0x80) != 0 ? 0 : 0x8000u);
  }
  // A tick that has ended but whose interrupt waits (IRQ 0 requested, as
  // the PIC's request register shows) is not in the count yet.
  outPort(0x20, 0x0A);
  const bool pending = (pcInPort(0x20) & 1) != 0;
  uint32_t t = ticks;
  if (pending && into < 0x8000u) ++t;
  return (t << 16) + into;
}

void copyName(char (&to)[13], const Step& s) {
  uint8_t k = 0;
  for (; k < s.length && k < 12; ++k) to[k] = s.text[k];
  to[k] = 0;
}

// Raises IRQ 1: the controller's command D0h puts its output port in the
// output buffer, which the keyboard interrupt then reads.
void raiseKey(uint16_t key) {
  keyToSend = key;
  keyPending = true;
  asm volatile("outb %%al, $0x64" : : "a"(static_cast<uint8_t>(0xD0)));
}

void makeTimeText(uint16_t plusSeconds) {
  // DOS's own clock, asked from inside the timer interrupt. Real DOS is not
  // reentrant; DOSBox's INT 21h is its emulator's code and takes the call,
  // and this tool is for DOSBox only.
  uint8_t hours = 0;
  uint8_t minutes = 0;
  uint8_t secs = 0;
  uint8_t hundredths = 0;
  dosGetTime(hours, minutes, secs, hundredths);
  uint32_t seconds = hours * 3600u + minutes * 60u + secs + plusSeconds;
  uint32_t h = (seconds / 3600) % 24;
  uint32_t m = (seconds / 60) % 60;
  uint32_t s = seconds % 60;
  const uint32_t parts[3] = {h, m, s};
  for (uint8_t i = 0; i < 3; ++i) {
    timeText[i * 3] = static_cast<char>('0' + parts[i] / 10);
    timeText[i * 3 + 1] = static_cast<char>('0' + parts[i] % 10);
    if (i < 2) timeText[i * 3 + 2] = ':';
  }
}

void nextStep() {
  current = static_cast<uint16_t>(current + 1);
  stepTicks = 0;
  typed = 0;
}

// DOS's own end of the running program (the current PSP is the child's),
// from inside the child's video call: DOS puts back the vectors its PSP
// keeps, frees its memory and goes on at its terminate address, as after an
// Abort answer to a critical error.
[[noreturn]] void abortChild() {
  Registers r = withAx(static_cast<uint16_t>(0x4C00 | kAbortStatus));
  softwareInterrupt<0x21>(r);
  for (;;) asm volatile("hlt");
}

// A tick of a waiting step: past its time limit it counts as timed out and
// the script goes on with the next step.
bool waitTimedOut() {
  if (++stepTicks < kWaitTicks) return false;
  ++timeouts;
  if (firstTimeout == 0xFFFF) firstTimeout = current;
  nextStep();
  return true;
}

// Works through the steps that finish at once and stops at one that waits.
// At a frame (a video call of the child's) only waits, marks and aborts are
// taken; the rest belongs to the ticks.
void runSteps(bool atFrame) {
  for (uint8_t guard = 0; guard < 8 && current < stepCount; ++guard) {
    Step& s = steps[current];
    if (keyPending) return;
    if (atFrame && s.op != kOpWait && s.op != kOpWaitScreen &&
        s.op != kOpMark && s.op != kOpAbort && s.op != kOpEnded) {
      return;
    }
    switch (s.op) {
      case kOpAbort:
        if (atFrame) {
          nextStep();
          abortChild();
        }
        if (waitTimedOut()) continue;
        return;
      case kOpWait:
      case kOpWaitScreen:
        if (s.op == kOpWait ? screenShows(s) : screenIsReference()) {
          nextStep();
          continue;
        }
        if (atFrame) return;
        if (waitTimedOut()) continue;
        return;
      case kOpDelay:
        if (stepTicks++ < s.value) return;
        nextStep();
        continue;
      case kOpKey:
        if (childEnded) {
          nextStep();
          continue;
        }
        raiseKey(s.value);
        nextStep();
        return;
      case kOpType:
      case kOpTypeTime: {
        if (s.op == kOpTypeTime && typed == 0) makeTimeText(s.value);
        const char* text = s.op == kOpType ? s.text : timeText;
        const uint8_t n = s.op == kOpType ? s.length : 8;
        if (typed < n && !childEnded) {
          raiseKey(keyOf(text[typed++]));
          return;
        }
        nextStep();
        continue;
      }
      case kOpFlood:
        if (childEnded) {
          nextStep();
          continue;
        }
        floodLeft = s.value;
        raiseKey(0x2D78);  // x
        nextStep();
        return;
      case kOpSnap:
        if (snapCount < kMaxSnaps) {
          Snap& p = snaps[snapCount++];
          copyName(p.name, s);
          p.rows = screenRows();
          p.cols = 80;
          p.mode = pcPeekByte(kBiosDataSegment, kBdaVideoMode);
          const uint16_t segment = videoSegment();
          for (uint16_t i = 0; i < p.rows * 80; ++i) {
            p.cells[i] = pcPeekWord(segment, static_cast<uint16_t>(i * 2));
          }
        }
        nextStep();
        continue;
      case kOpEnded:
        if (childEnded) {
          nextStep();
          continue;
        }
        if (atFrame) return;
        if (waitTimedOut()) continue;
        return;
      case kOpSteal:
        stolenBreak = feederEntry(feederBreakEntry);
        pcPokeWord(0, kVectorCtrlBreak * 4, static_cast<uint16_t>(stolenBreak));
        pcPokeWord(0, kVectorCtrlBreak * 4 + 2,
                   static_cast<uint16_t>(stolenBreak >> 16));
        nextStep();
        continue;
      case kOpMark:
        if (markCount < 8) {
          copyName(markNames[markCount], s);
          markBiosTicks[markCount] =
              pcPeekWord(kBiosDataSegment, kBdaTimerTicks);
          markStamps[markCount] = eventStamp;
          markFeederTime[markCount] = feederTime;
          markFrames[markCount] = frames;
          markTicks[markCount++] = ticks;
        }
        nextStep();
        continue;
    }
  }
}

void feederTick() {
  ticks = ticks + 1;
  eventStamp = timerStamp();
  runSteps(false);
  if (!childEnded) feederTime += timerStamp() - eventStamp;
}

void storeKey(uint16_t key) {
  uint16_t head = pcPeekWord(kBiosDataSegment, 0x1A);
  uint16_t tail = pcPeekWord(kBiosDataSegment, 0x1C);
  uint16_t start = pcPeekWord(kBiosDataSegment, 0x80);
  uint16_t end = pcPeekWord(kBiosDataSegment, 0x82);
  if (start == 0 || end <= start) {
    start = 0x1E;
    end = 0x3E;
  }
  uint16_t next = static_cast<uint16_t>(tail + 2);
  if (next >= end) next = start;
  if (next == head) {
    ++dropped;
    return;
  }
  pcPokeWord(kBiosDataSegment, tail, key);
  pcPokeWord(kBiosDataSegment, 0x1C, next);
}

}  // namespace

extern "C" void feederVideo(uint32_t ax) {
  if (childEnded) return;
  eventStamp = timerStamp();
  if ((ax >> 8) == 0x01) ++frames;
  runSteps(true);
  feederTime += timerStamp() - eventStamp;
}

extern "C" uint32_t feederKeyboard(uint32_t portByte) {
  if (!keyPending) return 0;
  lastPortByte = static_cast<uint8_t>(portByte);
  keyPending = false;
  ++sentKeys;
  const uint16_t key = keyToSend;
  if (key == kKeyBreak) {
    // As the BIOS does for Ctrl+Break: INT 1Bh, then key 0000h.
    asm volatile("int $0x1b" ::: "memory");
    storeKey(0x0000);
  } else if (key != kKeyShift) {
    storeKey(key);
  }
  if (floodLeft > 0) {
    --floodLeft;
    raiseKey(0x2D78);
  }
  return 1;
}

namespace {

struct Vectors {
  uint32_t v[5];
};
const uint8_t kCheckedVectors[5] = {0x08, 0x09, 0x1B, 0x23, 0x24};

// DOS's BREAK setting: 1 on, 0 off.
uint8_t breakChecking() {
  Registers r = withAx(0x3300);
  softwareInterrupt<0x21>(r);
  return static_cast<uint8_t>(r.dx & 1);
}

void setBreakChecking(uint8_t on) {
  Registers r = withAx(0x3301);
  r.dx = on;
  softwareInterrupt<0x21>(r);
}

// What the program under test must leave as it found it on the screen's
// side: rows − 1, cell height and VGA display data from the BIOS data area,
// the CRT controller's cursor start and end registers, then the mode and
// the cursor shape the BIOS data area keeps.
struct VideoState {
  uint8_t rowsLess1;
  uint8_t charHeight;
  uint8_t displayData;
  uint8_t cursorStart;
  uint8_t cursorEnd;
  uint8_t mode;
  uint16_t cursorShape;
};

uint8_t crtcRegister(uint16_t port, uint8_t index) {
  outPort(port, index);
  return pcInPort(static_cast<uint16_t>(port + 1));
}

VideoState videoState() {
  const uint16_t crtc = pcPeekWord(kBiosDataSegment, kBdaCrtcPort);
  return VideoState{pcPeekByte(kBiosDataSegment, kBdaScreenRowsLess1),
                    pcPeekByte(kBiosDataSegment, kBdaCharHeight),
                    pcPeekByte(kBiosDataSegment, kBdaVgaDisplayData),
                    crtcRegister(crtc, 0x0A),
                    crtcRegister(crtc, 0x0B),
                    pcPeekByte(kBiosDataSegment, kBdaVideoMode),
                    pcPeekWord(kBiosDataSegment, kBdaCursorShape)};
}

void putVideoState(const char* label, const VideoState& v) {
  out.put(label);
  const uint8_t bytes[6] = {v.rowsLess1,   v.charHeight, v.displayData,
                            v.cursorStart, v.cursorEnd,  v.mode};
  for (uint8_t i = 0; i < 6; ++i) {
    out.put(" ");
    out.hex(bytes[i], 2);
  }
  out.put(" ");
  out.hex(v.cursorShape, 4);
}

// The vectors that differ between two readings, as "NN:before>after ...",
// or "same".
void putVectorChanges(const Vectors& before, const Vectors& after) {
  bool same = true;
  for (uint8_t i = 0; i < 5; ++i) {
    if (before.v[i] != after.v[i]) {
      same = false;
      out.hex(kCheckedVectors[i], 2);
      out.put(":");
      out.hex(before.v[i], 8);
      out.put(">");
      out.hex(after.v[i], 8);
      out.put(" ");
    }
  }
  if (same) out.put("same");
}

Vectors checkedVectors() {
  Vectors v{};
  for (uint8_t i = 0; i < 5; ++i) v.v[i] = feederVector(kCheckedVectors[i]);
  return v;
}

}  // namespace

extern "C" [[noreturn]] void dosMain() {
  dosMachineStart();
  // The script's name: the tail's first word.
  char name[64];
  uint8_t n = pcPeekByte(dosProgramSegment(), kPspTail);
  uint8_t k = 0;
  for (uint8_t i = 0; i < n && k < 63; ++i) {
    char c = static_cast<char>(pcPeekByte(
        dosProgramSegment(), static_cast<uint16_t>(kPspTail + 1 + i)));
    if (c == ' ' && k == 0) continue;
    if (c == ' ' || c == '\r') break;
    name[k++] = c;
  }
  name[k] = 0;
  // A script that fills the buffer may have been cut short: refused.
  static char script[2048];
  uint16_t got = 0;
  if (k == 0 || !feederReadFile(name, script, sizeof script, got) ||
      got == sizeof script || !parseScript(script, got)) {
    writeStdout("FEEDER: cannot read the script\r\n");
    dosTerminate(1);
  }

  // Only the program's 64 KiB: the rest is the child's.
  uint16_t largest = 0;
  uint8_t error = 0;
  dosResize(dosProgramSegment(), kProgramImageParagraphs, largest, error);
  // Port 92h bit 1 (A20) makes command D0h answer 02h, a make code.
  uint8_t port92 = pcInPort(0x92);
  asm volatile("outb %%al, $0x92" : : "a"(static_cast<uint8_t>(port92 | 2)));

  // DOS's own Ctrl+Break, Ctrl+C and critical-error handlers back, and its
  // BREAK setting: the child gets them as it would from a command
  // interpreter.
  restoreAllVectors();

  uint16_t eaten = 0;
  if (leaveParagraphs != 0) {
    uint16_t free = largestFreeBlock();
    if (free > leaveParagraphs + 1) {
      uint16_t segment = 0;
      dosAllocate(static_cast<uint16_t>(free - leaveParagraphs - 1), segment,
                  largest, error);
      eaten = segment;
    }
  }

  for (uint8_t i = 0; i < videoCallCount; ++i) {
    Registers r = videoCalls[i];
    softwareInterrupt<0x10>(r);
  }

  dosSetVector(kVectorTimer, feederTick);
  feederOldKeyboard = feederVector(kVectorKeyboard);
  feederSetVector(kVectorKeyboard, feederEntry(feederKeyboardEntry));

  feederOldVideo = feederVector(kVectorVideo);
  feederSetVector(kVectorVideo, feederEntry(feederVideoEntry));

  const uint8_t breakFound = breakChecking();
  if (breakOn) setBreakChecking(1);
  const Vectors before = checkedVectors();
  const uint16_t freeBefore = largestFreeBlock();
  const uint8_t breakBefore = breakChecking();
  const VideoState videoBefore = videoState();

  const uint8_t execResult = dosExec(runPath, runTail);
  const uint16_t childExit = execResult == 0 ? feederChildExit() : 0;
  const uint32_t endedAt = ticks;
  childEnded = true;
  floodLeft = 0;

  const VideoState videoAfter = videoState();
  const uint8_t breakAfter = breakChecking();
  const Vectors after = checkedVectors();
  const uint16_t freeAfter = largestFreeBlock();
  setBreakChecking(breakFound);
  // Steps left (a dump of the screen the program left) get two seconds.
  while (current < stepCount && ticks - endedAt < 36) pcIdle(0);

  const uint8_t afterResult =
      afterPath[0] != 0 ? dosExec(afterPath, afterTail) : 0;
  uint16_t left = 0;
  if (stolenBreak != 0) {
    feederSetVector(kVectorCtrlBreak, before.v[2]);
    left = releaseChildrensBlocks();
  }
  const Vectors end = checkedVectors();
  const uint16_t freeEnd = largestFreeBlock();
  if (videoCallCount > 0) {
    Registers r = withAx(0x1202);  // a VGA's 400 scan lines, then mode 3
    r.bx = 0x30;
    softwareInterrupt<0x10>(r);
    r = withAx(0x0003);
    softwareInterrupt<0x10>(r);
  }

  feederSetVector(kVectorVideo, feederOldVideo);
  feederSetVector(kVectorKeyboard, feederOldKeyboard);
  dosSetVector(kVectorTimer, nullptr);
  dosFlushKeyboard();
  if (eaten != 0) dosRelease(eaten, error);

  out.put("exec ");
  out.number(execResult);
  out.put("\r\nexit ");
  out.hex(childExit, 4);
  out.put("\r\nsteps ");
  out.number(current);
  out.put(" ");
  out.number(stepCount);
  out.put("\r\ntimeouts ");
  out.number(timeouts);
  out.put(" first ");
  out.number(firstTimeout);
  out.put("\r\nvectors ");
  putVectorChanges(before, after);
  if (afterPath[0] != 0 || stolenBreak != 0) {
    out.put("\r\nafter-exec ");
    out.number(afterResult);
    out.put("\r\nvectors-end ");
    putVectorChanges(before, end);
    out.put("\r\nfree-end ");
    out.hex(freeBefore, 4);
    out.put(" ");
    out.hex(freeEnd, 4);
    out.put("\r\nstolen ");
    out.hex(stolenBreak, 8);
    out.put("\r\nleft ");
    out.hex(left, 4);
  }
  out.put("\r\nfree ");
  out.hex(freeBefore, 4);
  out.put(" ");
  out.hex(freeAfter, 4);
  out.put("\r\nbreak ");
  out.number(breakBefore);
  out.put(" ");
  out.number(breakAfter);
  out.put("\r\n");
  putVideoState("video-before", videoBefore);
  out.put("\r\n");
  putVideoState("video-after", videoAfter);
  out.put("\r\nport60 ");
  out.hex(lastPortByte, 2);
  out.put("\r\nkeys ");
  out.number(sentKeys);
  out.put(" dropped ");
  out.number(dropped);
  for (uint8_t i = 0; i < markCount; ++i) {
    out.put("\r\nmark ");
    out.put(markNames[i]);
    out.field(" ", markTicks[i]);
    out.field(" bios ", markBiosTicks[i]);
    out.field(" timer ", markStamps[i]);
    out.field(" feeder ", markFeederTime[i]);
    out.field(" frames ", markFrames[i]);
  }
  out.put("\r\ntimermode ");
  out.number(timerMode);
  out.put("\r\n");
  feederWriteFile("RESULT.TXT", out.text, out.n);
  for (uint8_t i = 0; i < snapCount; ++i) {
    const Snap& p = snaps[i];
    feederWriteFile(p.name, &p.rows,
                    static_cast<uint16_t>(3 + p.rows * p.cols * 2));
  }
  restoreStartupVideo();
  dosTerminate(0);
}
