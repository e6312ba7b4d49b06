// The DOS services: the memory arena, the program segment prefix and its
// environment, time and date, exec, console output and the end.
#include <string.h>

#include "machine/emulated/pc_state.h"

namespace {

// A memory control block heads every block of the arena, one paragraph
// below the block itself.
constexpr uint8_t kMcbMiddle = 'M';
constexpr uint8_t kMcbLast = 'Z';
constexpr uint16_t kMcbOwner = 1;  // word: owning PSP, 0 = free
constexpr uint16_t kMcbSize = 3;   // word: size in paragraphs
constexpr uint16_t kFreeOwner = 0;

// Where the arena starts: above the interrupt vectors, the BIOS data area
// and the DOS kernel.
constexpr uint16_t kArenaStart = 0x0600;
// DOS caps an environment at 32 KiB.
constexpr uint16_t kMaxEnvironmentParagraphs = 0x0800;
// A launch needs at least this much free memory for the interpreter.
constexpr uint16_t kInterpreterParagraphs = 0x0400;

uint8_t mcbType(uint16_t mcb) { return pcPeekByte(mcb, 0); }
uint16_t mcbOwner(uint16_t mcb) { return pcPeekWord(mcb, kMcbOwner); }
uint16_t mcbSize(uint16_t mcb) { return pcPeekWord(mcb, kMcbSize); }

void writeMcb(uint16_t mcb, uint8_t type, uint16_t owner, uint16_t size) {
  pcPokeByte(mcb, 0, type);
  pcPokeWord(mcb, kMcbOwner, owner);
  pcPokeWord(mcb, kMcbSize, size);
  memset(pcBytes(mcb, 5), 0, 11);
}

bool validMcb(uint16_t mcb) {
  uint8_t type = mcbType(mcb);
  if (type != kMcbMiddle && type != kMcbLast) return false;
  uint32_t end = static_cast<uint32_t>(mcb) + 1 + mcbSize(mcb);
  return end <= pc.memoryTop;
}

// The block after `mcb`, or 0 at the end of the chain.
uint16_t nextMcb(uint16_t mcb) {
  if (mcbType(mcb) == kMcbLast) return 0;
  return static_cast<uint16_t>(mcb + 1 + mcbSize(mcb));
}

// Joins `mcb`, when free, with the free blocks that follow it.
void absorbFollowingFree(uint16_t mcb) {
  while (mcbType(mcb) == kMcbMiddle) {
    uint16_t next = nextMcb(mcb);
    if (!validMcb(next) || mcbOwner(next) != kFreeOwner) return;
    uint32_t joined = static_cast<uint32_t>(mcbSize(mcb)) + 1 + mcbSize(next);
    if (joined > 0xFFFF) return;
    writeMcb(mcb, mcbType(next), mcbOwner(mcb), static_cast<uint16_t>(joined));
  }
}

// Cuts `mcb` to `size` paragraphs; what is left over becomes a free block.
void splitBlock(uint16_t mcb, uint16_t size) {
  uint16_t old = mcbSize(mcb);
  if (old <= size) return;
  uint8_t type = mcbType(mcb);
  uint16_t rest = static_cast<uint16_t>(mcb + 1 + size);
  writeMcb(rest, type, kFreeOwner, static_cast<uint16_t>(old - size - 1));
  writeMcb(mcb, kMcbMiddle, mcbOwner(mcb), size);
  absorbFollowingFree(rest);
}

// Walks the arena; false when a control block is damaged.
template <typename Visit>
bool walkArena(Visit visit) {
  uint16_t mcb = pc.firstBlock;
  for (;;) {
    if (!validMcb(mcb)) return false;
    if (visit(mcb)) return true;
    uint16_t next = nextMcb(mcb);
    if (next == 0) return true;
    if (next <= mcb) return false;
    mcb = next;
  }
}

uint16_t largestFree() {
  uint16_t largest = 0;
  walkArena([&](uint16_t mcb) {
    if (mcbOwner(mcb) == kFreeOwner) {
      absorbFollowingFree(mcb);
      if (mcbSize(mcb) > largest) largest = mcbSize(mcb);
    }
    return false;
  });
  return largest;
}

// Whether mcb heads an allocated block of an intact arena; the DOS error
// code otherwise.
bool ownedBlock(uint16_t mcb, uint8_t& error) {
  bool known = false;
  bool intact = walkArena([&](uint16_t block) {
    known = block == mcb;
    return known;
  });
  if (intact && known && mcbOwner(mcb) != kFreeOwner) return true;
  error = intact ? kDosInvalidBlock : kDosArenaTrashed;
  return false;
}

uint32_t textLength(const char* text) {
  uint32_t length = 0;
  while (text[length] != 0) ++length;
  return length;
}

// The variable that names the command interpreter.
constexpr char kComspecPrefix[] = "COMSPEC=";

bool namesInterpreter(const char* entry) {
  for (uint32_t i = 0; kComspecPrefix[i] != 0; ++i) {
    if (entry[i] != kComspecPrefix[i])
      return false;  // the entry's end included
  }
  return true;
}

// The host's first COMSPEC entry, or null.
const char* firstComspec(const char* const* entries) {
  for (; entries != nullptr && *entries != nullptr; ++entries) {
    if (namesInterpreter(*entries)) return *entries;
  }
  return nullptr;
}

// Copies the host's environment in its order, as far as DOS's limit lets
// it. The first COMSPEC entry always gets its room first, however much
// comes before it, so that the interpreter it names is the one used; other
// entries that no longer fit are left out of the copy (the command itself
// gets the whole environment from the host). A COMSPEC longer than the whole
// copy is cut short, and so names no interpreter that can be found.
void buildEnvironment(uint16_t segment, uint16_t paragraphs) {
  uint8_t* out = pcBytes(segment, 0);
  // One byte always stays for the list's end.
  const uint32_t room = static_cast<uint32_t>(paragraphs) * 16 - 1;
  const char* const* entries = pc.setup.environment;
  const char* comspec = firstComspec(entries);
  uint32_t reserved = 0;  // room kept for COMSPEC until it is copied
  if (comspec != nullptr) {
    reserved = textLength(comspec) + 1;
    if (reserved > room) reserved = room;
  }
  uint32_t used = 0;
  for (; entries != nullptr && *entries != nullptr; ++entries) {
    const char* entry = *entries;
    uint32_t length = textLength(entry);
    if (entry == comspec) {
      length = reserved - 1;
      reserved = 0;
    } else if (used + length + 1 + reserved > room) {
      continue;
    }
    memcpy(out + used, entry, length);
    used += length;
    out[used++] = 0;
  }
  out[used] = 0;
}

uint16_t environmentParagraphs() {
  uint32_t bytes = 1;
  const char* const* entries = pc.setup.environment;
  for (; entries != nullptr && *entries != nullptr; ++entries) {
    const char* entry = *entries;
    uint32_t length = textLength(entry);
    bytes += length + 1;
  }
  uint32_t paragraphs = (bytes + 15) / 16;
  if (paragraphs > kMaxEnvironmentParagraphs)
    paragraphs = kMaxEnvironmentParagraphs;
  return static_cast<uint16_t>(paragraphs);
}

}  // namespace

void dosPowerOn() {
  pc.firstBlock = kArenaStart;
  pc.memoryTop = kConventionalTop;

  uint16_t envParagraphs = environmentParagraphs();
  uint16_t envMcb = kArenaStart;
  uint16_t programMcb = static_cast<uint16_t>(envMcb + 1 + envParagraphs);
  uint16_t psp = static_cast<uint16_t>(programMcb + 1);
  uint16_t freeMcb = static_cast<uint16_t>(psp + kProgramImageParagraphs);
  uint32_t room = static_cast<uint32_t>(kConventionalTop) - freeMcb - 1;
  uint32_t freeRoom =
      pc.setup.freeParagraphs < room ? pc.setup.freeParagraphs : room;
  pc.memoryTop = static_cast<uint16_t>(freeMcb + 1 + freeRoom);

  writeMcb(envMcb, kMcbMiddle, psp, envParagraphs);
  writeMcb(programMcb, kMcbMiddle, psp, kProgramImageParagraphs);
  writeMcb(freeMcb, kMcbLast, kFreeOwner, static_cast<uint16_t>(freeRoom));
  pc.programSegment = psp;
  pc.environmentSegment = static_cast<uint16_t>(envMcb + 1);
  buildEnvironment(pc.environmentSegment, envParagraphs);

  // int 20h at PSP:0000, as every PSP starts.
  pcPokeByte(psp, 0, 0xCD);
  pcPokeByte(psp, 1, 0x20);
  pcPokeWord(psp, kPspEnvironment, pc.environmentSegment);
  uint8_t length =
      pc.setup.tailLength <= kMaxTail ? pc.setup.tailLength : kMaxTail;
  pcPokeByte(psp, kPspTail, length);
  memcpy(pcBytes(psp, kPspTail + 1), pc.setup.tail, length);
  pcPokeByte(psp, static_cast<uint16_t>(kPspTail + 1 + length),
             kCharCarriageReturn);
}

InterruptHandler dosGetVector(uint8_t vector) { return pc.vectors[vector]; }

void dosSetVector(uint8_t vector, InterruptHandler handler) {
  pc.vectors[vector] = handler;
}

bool dosAllocate(uint16_t paragraphs, uint16_t& segment, uint16_t& largest,
                 uint8_t& error) {
  uint16_t found = 0;
  bool intact = walkArena([&](uint16_t mcb) {
    if (mcbOwner(mcb) != kFreeOwner) return false;
    absorbFollowingFree(mcb);
    if (mcbSize(mcb) < paragraphs) return false;
    found = mcb;
    return true;
  });
  if (!intact) {
    error = kDosArenaTrashed;
    largest = 0;
    return false;
  }
  if (found == 0) {
    error = kDosNotEnoughMemory;
    largest = largestFree();
    return false;
  }
  splitBlock(found, paragraphs);
  pcPokeWord(found, kMcbOwner, pc.programSegment);
  segment = static_cast<uint16_t>(found + 1);
  return true;
}

bool dosRelease(uint16_t segment, uint8_t& error) {
  uint16_t mcb = static_cast<uint16_t>(segment - 1);
  if (!ownedBlock(mcb, error)) return false;
  pcPokeWord(mcb, kMcbOwner, kFreeOwner);
  absorbFollowingFree(mcb);
  return true;
}

bool dosResize(uint16_t segment, uint16_t paragraphs, uint16_t& largest,
               uint8_t& error) {
  uint16_t mcb = static_cast<uint16_t>(segment - 1);
  if (!ownedBlock(mcb, error)) {
    largest = 0;
    return false;
  }
  uint16_t size = mcbSize(mcb);
  if (paragraphs <= size) {
    splitBlock(mcb, paragraphs);
    return true;
  }
  // Growing takes the free block that follows, if there is one.
  uint32_t most = size;
  uint16_t next = nextMcb(mcb);
  if (next != 0 && validMcb(next) && mcbOwner(next) == kFreeOwner) {
    absorbFollowingFree(next);
    most = static_cast<uint32_t>(size) + 1 + mcbSize(next);
  }
  if (most > 0xFFFF) most = 0xFFFF;
  if (paragraphs > most) {
    error = kDosNotEnoughMemory;
    largest = static_cast<uint16_t>(most);
    return false;
  }
  writeMcb(mcb, mcbType(next), mcbOwner(mcb), static_cast<uint16_t>(most));
  splitBlock(mcb, paragraphs);
  return true;
}

uint16_t dosProgramSegment() { return pc.programSegment; }

void dosGetTime(uint8_t& hours, uint8_t& minutes, uint8_t& seconds,
                uint8_t& hundredths) {
  hostTimeOfDay(hours, minutes, seconds, hundredths);
}

void dosGetDate(uint16_t& year, uint8_t& month, uint8_t& day) {
  hostDate(year, month, day);
}

// The host gets the tail as it is, and makes arguments of it.
uint8_t dosExecTailLimit() { return 0xFF; }

uint8_t dosExec(const uint8_t* program, const uint8_t* tail) {
  if (largestFree() < kInterpreterParagraphs) return kDosNotEnoughMemory;
  uint8_t result = hostExec(program, tail);
  // Ticks that passed while the command ran reach the handlers in place
  // now, which are the start-up ones: the program's counting stays paused.
  hostPoll(0);
  return result;
}

void dosWriteChar(uint8_t ch) { biosTeletype(ch); }

void dosFlushKeyboard() {
  // Keys the host still holds were typed ahead too.
  for (int round = 0; round < 64; ++round) {
    hostPoll(0);
    if (!biosDropKeys()) return;
  }
}

void dosTerminate(uint8_t status) { hostExit(status); }
