// The emulated PC on the simulated host: memory arena, BIOS data area,
// keyboard buffer, ticks, video memory tracking and the DOS services.
#include "machine/machine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "hosts/sim/sim_host.h"
#include "machine/emulated/flat_memory.h"
#include "test_support/dos_memory.h"

namespace {

class MachineTest : public ::testing::Test {
 protected:
  void powerOn() { simPowerOn(config); }

  // Every look finds the arena sound and short of a whole FFFFh paragraphs.
  uint16_t largestFree() {
    uint8_t error = kDosOk;
    const uint16_t largest = largestFreeBlock(error);
    EXPECT_EQ(error, kDosNotEnoughMemory);
    return largest;
  }

  SimConfig config;
};

TEST_F(MachineTest, BiosDataAreaHoldsWhatTheHostReports) {
  config.crtcPort = 0x03B4;
  config.charHeight = 14;
  config.videoControl = 0x01;
  config.modelByte = 0x9A;
  config.videoMode = 7;
  powerOn();
  EXPECT_EQ(pcPeekWord(kBiosDataSegment, kBdaCrtcPort), 0x03B4);
  EXPECT_EQ(pcPeekByte(kBiosDataSegment, kBdaCharHeight), 14);
  EXPECT_EQ(pcPeekByte(kBiosDataSegment, kBdaVideoControl), 0x01);
  EXPECT_EQ(pcPeekByte(kRomSegment, kRomModelByte), 0x9A);
  EXPECT_EQ(biosVideoSegment(), kMonoVideoSegment);
  EXPECT_EQ(biosScreenRows(), 25);
  EXPECT_EQ(biosScreenCols(), 80);
}

// The screen's size is the data area's, as a program may change it; figures
// past the largest text screen are taken as that screen, so that the page
// and its record of written cells stay inside video memory.
TEST_F(MachineTest, ScreenSizeFollowsTheDataAreaWithinTheLargestScreen) {
  struct Case {
    uint8_t rowsLess1;
    uint16_t cols;
    uint8_t rows, shownCols;
  };
  const Case cases[] = {
      {24, 80, 25, 80},     {42, 80, 43, 80}, {49, 80, 50, 80},
      {255, 80, 50, 80},    {24, 0, 25, 80},  {24, 40, 25, 40},
      {24, 0xFFFF, 25, 80}, {0, 80, 1, 80},
  };
  for (const Case& c : cases) {
    powerOn();
    pcPokeByte(kBiosDataSegment, kBdaScreenRowsLess1, c.rowsLess1);
    pcPokeWord(kBiosDataSegment, kBdaScreenCols, c.cols);
    EXPECT_EQ(biosScreenRows(), c.rows) << int{c.rowsLess1};
    EXPECT_EQ(biosScreenCols(), c.shownCols) << c.cols;
    const PcScreen screen = pcScreen();
    EXPECT_EQ(screen.rows, c.rows);
    EXPECT_EQ(screen.cols, c.shownCols);
    // Every cell of the page, and the teletype's scroll at its end.
    pcFillCells(biosVideoSegment(), 0, 0x0741,
                static_cast<uint16_t>(c.rows * c.shownCols));
    biosSetCursorPosition(static_cast<uint8_t>(c.rows - 1), 0);
    biosTeletype(kCharLineFeed);
    EXPECT_TRUE(pcScreen().touched[c.rows * c.shownCols - 1] != 0);
  }
}

TEST_F(MachineTest, ProgramSegmentPrefixHoldsTailAndEnvironment) {
  config.tail = "/43 X";
  config.environment = {"PATH=/bin", "COMSPEC=/bin/sh"};
  powerOn();
  uint16_t psp = dosProgramSegment();
  EXPECT_EQ(pcPeekByte(psp, kPspTail), 5);
  EXPECT_EQ(
      std::string(reinterpret_cast<const char*>(pcBytes(psp, kPspTail + 1)), 5),
      "/43 X");
  EXPECT_EQ(pcPeekByte(psp, kPspTail + 6), 13);
  uint16_t env = pcPeekWord(psp, kPspEnvironment);
  const char* block = reinterpret_cast<const char*>(pcBytes(env, 0));
  EXPECT_STREQ(block, "PATH=/bin");
  EXPECT_STREQ(block + 10, "COMSPEC=/bin/sh");
  EXPECT_EQ(block[26], 0) << "the list ends with an empty entry";
}

// DOS keeps at most 32 KiB of the environment. Whatever comes before it,
// the first COMSPEC entry is in the copy, so that the interpreter it names is
// the one used; the entries around it keep their order as far as they fit.
TEST_F(MachineTest, EnvironmentCopyAlwaysHoldsComspec) {
  struct Case {
    const char* name;
    std::vector<std::string> environment;
    std::string comspec;  // the first COMSPEC entry expected in the copy
    size_t atLeast;       // entries copied: the room left is used
  };
  // 100 KB of variables; the small ones fill the copy to its last bytes.
  std::vector<std::string> big;
  for (int i = 0; i < 90; ++i)
    big.push_back("BIG" + std::to_string(i) + "=" + std::string(1000, 'x'));
  for (int i = 0; i < 1000; ++i) big.push_back("S" + std::to_string(i) + "=x");
  std::vector<std::string> bigThenComspec = big;
  bigThenComspec.push_back("COMSPEC=/usr/bin/fish");
  bigThenComspec.push_back("COMSPEC=/bin/second");
  std::vector<std::string> bigComspecFirst = {"COMSPEC=/bin/bash"};
  bigComspecFirst.insert(bigComspecFirst.end(), big.begin(), big.end());
  const std::string huge = "COMSPEC=/" + std::string(40000, 'c');
  const Case cases[] = {
      {"100 KB before COMSPEC", bigThenComspec, "COMSPEC=/usr/bin/fish", 30},
      {"COMSPEC first", bigComspecFirst, "COMSPEC=/bin/bash", 30},
      {"a COMSPEC longer than the copy",
       {"A=1", huge},
       huge.substr(0, 0x8000 - 2),
       1},
      {"no COMSPEC", big, "", 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    config.environment = c.environment;
    powerOn();
    uint16_t env = pcPeekWord(dosProgramSegment(), kPspEnvironment);
    const char* block = reinterpret_cast<const char*>(pcBytes(env, 0));
    std::vector<std::string> copied;
    size_t at = 0;
    while (at < 0x8000 && block[at] != 0) {
      copied.emplace_back(block + at);
      at += copied.back().size() + 1;
    }
    ASSERT_LT(at, 0x8000u) << "the copy and its end stay within 32 KiB";
    std::string comspec;
    size_t from = 0;  // copied entries come in the host's order
    for (const std::string& entry : copied) {
      if (comspec.empty() && entry.rfind("COMSPEC=", 0) == 0) {
        comspec = entry;
        continue;
      }
      while (from < c.environment.size() && c.environment[from] != entry)
        ++from;
      EXPECT_LT(from, c.environment.size())
          << entry.substr(0, 8) << " out of order";
    }
    EXPECT_TRUE(comspec == c.comspec) << "copied: " << comspec.substr(0, 40)
                                      << "..., " << comspec.size() << " bytes";
    EXPECT_GE(copied.size(), c.atLeast) << "the room left is used";
  }
}

// The keyboard test of a program that waits in a loop halts the processor
// until the next news, as a PC that halts between interrupts: a first test
// answers at once, and a test that finds nothing new since the last one
// sleeps until the next tick (or key, or half second of the clock).
TEST_F(MachineTest, RepeatedEmptyKeyboardTestsHaltUntilTheNextNews) {
  config.hundredths = 30;  // the clock's half seconds fall between ticks
  powerOn();
  uint16_t key = 0;
  uint64_t start = simMicroseconds();
  EXPECT_FALSE(biosTestKey(key));
  EXPECT_LE(simMicroseconds() - start, 1000u)
      << "a first test waits for nothing";
  EXPECT_FALSE(biosTestKey(key));
  EXPECT_EQ(simTicks(), 1u) << "the second one wakes at the first tick";
  EXPECT_LE(simMicroseconds(), 54926u);

  // A minute of testing: about 18.2 ticks and one turn of the clock a
  // second.
  const int haltsBefore = simLog().halts;
  while (simMicroseconds() < 60000000u) biosTestKey(key);
  const int halts = simLog().halts - haltsBefore;
  EXPECT_GE(halts, 60 * 18);
  EXPECT_LE(halts, 60 * 21);

  // The test that sees a key returns it in the tick the key came.
  const uint32_t keyTick = simTicks() + 3;
  simAddKey(keyTick, 'k');
  while (!biosTestKey(key)) {
  }
  EXPECT_EQ(key, 'k');
  EXPECT_EQ(simTicks(), keyTick);
}

// A timer handler that needs only every 18th tick (as the clock line's
// timer event does) says so; it counts the ticks it sees and checks that
// the BIOS count has each one.
struct EveryEighteenth {
  static constexpr uint32_t kPeriod = 18;
  static uint32_t calls;
  static bool inOrder;
  static std::vector<uint64_t> lateMicros;  // each 18th tick: how late

  static uint32_t biosTicks() {
    return static_cast<uint32_t>(
        pcPeekWord(kBiosDataSegment, kBdaTimerTicks) |
        pcPeekWord(kBiosDataSegment, kBdaTimerTicks + 2) << 16);
  }
  static void handler() {
    ++calls;
    inOrder = inOrder && biosTicks() == calls;
    if (calls % kPeriod == 0) {
      // The first virtual microsecond at which the tick is due.
      const uint64_t due =
          (static_cast<uint64_t>(calls) * 65536 * 1000000 + 1193181) / 1193182;
      lateMicros.push_back(simMicroseconds() - due);
    }
    pcTickMattersIn(kPeriod - calls % kPeriod);
  }
};
uint32_t EveryEighteenth::calls = 0;
bool EveryEighteenth::inOrder = true;
std::vector<uint64_t> EveryEighteenth::lateMicros;

// A waiting program's key tests sleep through the ticks its handler does not
// need, and wake for the one it does and for keys (the clock's turns only
// for a time of day that matters: none here); every tick still reaches the
// handler, in order, and the BIOS count is exact whenever the program runs.
TEST_F(MachineTest, KeyTestsSleepUntilTheTickThatMatters) {
  config.hundredths = 30;
  powerOn();
  EveryEighteenth::calls = 0;
  EveryEighteenth::inOrder = true;
  EveryEighteenth::lateMicros.clear();
  dosSetVector(kVectorTimer, EveryEighteenth::handler);
  uint16_t key = 0;
  const int haltsBefore = simLog().halts;
  while (simMicroseconds() < 60000000u) {
    biosTestKey(key);
    ASSERT_EQ(EveryEighteenth::biosTicks(), simTicks());
    ASSERT_EQ(EveryEighteenth::calls, simTicks());
  }
  EXPECT_TRUE(EveryEighteenth::inOrder);
  // About a tick a second that matters, where waking for every tick takes
  // more than 18 a second.
  const int halts = simLog().halts - haltsBefore;
  EXPECT_GE(halts, 60 - 5);
  EXPECT_LE(halts, 60 + 5);
  ASSERT_GE(EveryEighteenth::lateMicros.size(), 60u);
  for (uint64_t late : EveryEighteenth::lateMicros) {
    EXPECT_LT(late, 100u) << "each 18th tick is delivered when it is due";
  }

  // A key wakes the test in its own tick, between two that matter.
  const uint32_t keyTick = simTicks() + 3;
  simAddKey(keyTick, 'k');
  while (!biosTestKey(key)) {
  }
  EXPECT_EQ(key, 'k');
  EXPECT_EQ(simTicks(), keyTick);
  dosSetVector(kVectorTimer, nullptr);
}

TEST_F(MachineTest, ArenaAllocatesSplitsAndJoinsBlocks) {
  config.freeParagraphs = 1000;
  powerOn();
  EXPECT_EQ(largestFree(), 1000);

  uint16_t a = 0, b = 0, largest = 0;
  uint8_t error = 0;
  ASSERT_TRUE(dosAllocate(250, a, largest, error));
  ASSERT_TRUE(dosAllocate(250, b, largest, error));
  EXPECT_EQ(b, a + 251) << "each block has its control block below it";
  EXPECT_EQ(largestFree(), 1000 - 502);

  ASSERT_TRUE(dosRelease(a, error));
  EXPECT_EQ(largestFree(), 1000 - 502)
      << "the freed hole is smaller than the tail";
  ASSERT_TRUE(dosRelease(b, error));
  EXPECT_EQ(largestFree(), 1000) << "free neighbours join again";

  EXPECT_FALSE(dosRelease(b, error)) << "a block cannot be released twice";
  EXPECT_EQ(error, kDosInvalidBlock);
  EXPECT_FALSE(dosRelease(0x1234, error));
  EXPECT_EQ(error, kDosInvalidBlock);
}

TEST_F(MachineTest, ProgramBlockGrowsAndShrinks) {
  config.freeParagraphs = 2000;
  powerOn();
  uint16_t psp = dosProgramSegment();
  uint16_t largest = 0;
  uint8_t error = 0;
  EXPECT_FALSE(dosResize(psp, 0xFFFF, largest, error));
  EXPECT_EQ(largest, kProgramImageParagraphs + 1 + 2000);
  ASSERT_TRUE(dosResize(psp, largest, largest, error));
  EXPECT_EQ(largestFree(), 0);

  // Giving back 502 paragraphs leaves room for exactly two blocks of 250.
  ASSERT_TRUE(
      dosResize(psp, kProgramImageParagraphs + 1 + 2000 - 502, largest, error));
  uint16_t a = 0, b = 0, c = 0;
  EXPECT_TRUE(dosAllocate(250, a, largest, error));
  EXPECT_TRUE(dosAllocate(250, b, largest, error));
  EXPECT_FALSE(dosAllocate(1, c, largest, error));
}

// Random allocations, releases and program-block resizes: after each one the
// chain still runs from the environment's block to the top of memory in
// order, every block held is owned and no two overlap.
TEST_F(MachineTest, ArenaChainStaysWholeUnderRandomUse) {
  config.freeParagraphs = 0x4000;
  powerOn();
  const uint16_t psp = dosProgramSegment();
  const uint16_t first =
      static_cast<uint16_t>(pcPeekWord(psp, kPspEnvironment) - 1);
  std::vector<std::pair<uint16_t, uint16_t>> held;  // segment, size asked
  uint16_t programSize = kProgramImageParagraphs;
  uint32_t state = 12345;
  auto next = [&state](uint32_t range) {
    state = state * 1103515245u + 12345u;
    return (state >> 8) % range;
  };
  uint32_t chainEnd = 0;
  for (int step = 0; step < 3000; ++step) {
    uint16_t segment = 0, largest = 0;
    uint8_t error = 0;
    switch (next(3)) {
      case 0: {
        uint16_t size = static_cast<uint16_t>(next(0x600));
        if (dosAllocate(size, segment, largest, error)) {
          held.push_back({segment, size});
        } else {
          ASSERT_EQ(error, kDosNotEnoughMemory) << step;
          ASSERT_LT(largest, size) << step;
        }
        break;
      }
      case 1:
        if (!held.empty()) {
          size_t i = next(static_cast<uint32_t>(held.size()));
          ASSERT_TRUE(dosRelease(held[i].first, error)) << step;
          held.erase(held.begin() + static_cast<long>(i));
        }
        break;
      default: {
        uint16_t size =
            static_cast<uint16_t>(kProgramImageParagraphs + next(0x2000));
        if (dosResize(psp, size, largest, error)) {
          programSize = size;
        } else {
          ASSERT_EQ(error, kDosNotEnoughMemory) << step;
          ASSERT_LT(largest, size) << step;
          ASSERT_GE(largest, programSize) << step;
        }
        break;
      }
    }
    // Walk the chain as DOS lays it out.
    uint16_t mcb = first;
    size_t seen = 0;
    bool programSeen = false;
    for (;;) {
      uint8_t type = pcPeekByte(mcb, 0);
      ASSERT_TRUE(type == 'M' || type == 'Z') << step;
      uint16_t owner = pcPeekWord(mcb, 1);
      uint16_t size = pcPeekWord(mcb, 3);
      uint16_t block = static_cast<uint16_t>(mcb + 1);
      if (block == psp) {
        programSeen = true;
        ASSERT_EQ(size, programSize) << step;
      }
      for (const auto& h : held) {
        if (h.first == block) {
          ++seen;
          ASSERT_EQ(owner, psp) << step;
          ASSERT_GE(size, h.second) << step;
        }
      }
      uint32_t end = static_cast<uint32_t>(block) + size;
      if (type == 'Z') {
        if (chainEnd == 0) chainEnd = end;
        ASSERT_EQ(end, chainEnd) << step << ": the chain covers all memory";
        break;
      }
      mcb = static_cast<uint16_t>(end);
    }
    ASSERT_TRUE(programSeen) << step;
    ASSERT_EQ(seen, held.size())
        << step << ": every block held is in the chain";
  }
}

TEST_F(MachineTest, DamagedArenaIsReportedNotWalked) {
  powerOn();
  uint16_t a = 0, largest = 0;
  uint8_t error = 0;
  ASSERT_TRUE(dosAllocate(16, a, largest, error));
  pcPokeByte(static_cast<uint16_t>(a - 1), 0, 'X');
  uint16_t b = 0;
  EXPECT_FALSE(dosAllocate(16, b, largest, error));
  EXPECT_EQ(error, kDosArenaTrashed);
}

TEST_F(MachineTest, KeyboardBufferHoldsFifteenKeys) {
  powerOn();
  for (uint16_t i = 0; i < 15; ++i)
    EXPECT_TRUE(pcKeyDown(static_cast<uint16_t>('a' + i)));
  EXPECT_FALSE(pcKeyDown('z')) << "full is an answer; the host keeps the key";
  EXPECT_TRUE(pcKeyDown(0)) << "a shift key alone types nothing";
  for (uint16_t i = 0; i < 15; ++i) EXPECT_EQ(biosReadKey(), 'a' + i);
}

// Keys that come while the BIOS buffer is full wait in the host: a
// processor that halts meanwhile sleeps until its next news (here the
// ticks) instead of waking at once to offer them again, and once the
// program reads, every key comes, in the order typed.
TEST_F(MachineTest, KeysTheFullBufferRefusedWaitWithoutWakingTheHalt) {
  constexpr uint16_t kTyped = 30;
  for (uint16_t i = 0; i < kTyped; ++i) {
    config.keys.push_back({1, static_cast<uint16_t>('A' + i)});
  }
  powerOn();
  const int haltsBefore = simLog().halts;
  // Two seconds of halts that read no key, as a pause does.
  while (simMicroseconds() < 2000000u) pcIdle(1000);
  EXPECT_LE(simLog().halts - haltsBefore, 2 * 21);
  for (uint16_t i = 0; i < kTyped; ++i) {
    EXPECT_EQ(biosReadKey(), 'A' + i) << "key " << i;
  }
}

TEST_F(MachineTest, ScriptedKeysArriveAtTheirTicks) {
  config.keys = {{18, 'x'}};
  powerOn();
  uint16_t key = 0;
  EXPECT_FALSE(biosTestKey(key));
  EXPECT_EQ(biosReadKey(), 'x');
  EXPECT_GE(simTicks(), 18u);
}

namespace {
int hookedTicks = 0;
void countTick() { ++hookedTicks; }
}  // namespace

TEST_F(MachineTest, TicksReachTheHookedHandlerAndWaitWhileInterruptsAreOff) {
  powerOn();
  hookedTicks = 0;
  dosSetVector(kVectorTimer, countTick);
  pcTimerTicks(3);
  EXPECT_EQ(hookedTicks, 3);
  pcDisableInterrupts();
  pcTimerTicks(2);
  EXPECT_EQ(hookedTicks, 3);
  pcEnableInterrupts();
  EXPECT_EQ(hookedTicks, 5);
  dosSetVector(kVectorTimer, nullptr);
}

TEST_F(MachineTest, TickCountWrapsAtMidnight) {
  powerOn();
  uint32_t nearMidnight = kTicksPerDay - 1;
  std::memcpy(pcBytes(kBiosDataSegment, kBdaTimerTicks), &nearMidnight, 4);
  pcTimerTicks(2);
  uint32_t ticks = 0;
  std::memcpy(&ticks, pcBytes(kBiosDataSegment, kBdaTimerTicks), 4);
  EXPECT_EQ(ticks, 1u);
  EXPECT_EQ(pcPeekByte(kBiosDataSegment, kBdaMidnight), 1);
}

TEST_F(MachineTest, VideoWritesAreTrackedCellByCell) {
  powerOn();
  PcScreen screen = pcScreen();
  EXPECT_EQ(screen.touched[0], 0) << "the screen before the program is unknown";
  pcTakeScreenChanged();
  pcPokeWord(kColourVideoSegment, 2 * (80 + 5), 0x1F41);
  EXPECT_TRUE(pcTakeScreenChanged());
  EXPECT_EQ(screen.touched[85], 1);
  EXPECT_EQ(screen.touched[84], 0);
  pcFillCells(0x2000, 0, 0x0720, 100);
  EXPECT_FALSE(pcTakeScreenChanged()) << "ordinary memory is not the screen";
  pcForgetTouched();
  EXPECT_EQ(screen.touched[85], 0);
}

// The first power-on finds the memory map as static storage leaves it; every
// later one must clear what the run before it left anywhere in it.
TEST_F(MachineTest, PowerOnClearsWhatTheLastRunLeft) {
  powerOn();
  struct Place {
    uint16_t segment, offset;
  };
  const Place places[] = {{0x1000, 0},
                          {0x9FFF, 0x000E},
                          {0xA000, 0x0010},
                          {0xF000, 0xFFF0},
                          {0xFFFF, 0xFFFE}};
  for (const Place& p : places) pcPokeWord(p.segment, p.offset, 0xA5A5);
  powerOn();
  for (const Place& p : places)
    EXPECT_EQ(pcPeekWord(p.segment, p.offset), 0)
        << std::hex << p.segment << ":" << p.offset;
}
TEST_F(MachineTest, BlockMovesAndFillsStopAtTheEndOfTheirSegment) {
  powerOn();
  // Two cells fit below 2000:FFFF; the paragraph after it stays untouched.
  pcPokeWord(0x3000, 0, 0x1234);
  pcFillCells(0x2000, 0xFFFC, 0x0741, 4);
  EXPECT_EQ(pcPeekWord(0x2000, 0xFFFC), 0x0741);
  EXPECT_EQ(pcPeekWord(0x2000, 0xFFFE), 0x0741);
  EXPECT_EQ(pcPeekWord(0x3000, 0), 0x1234);
  pcMoveCells(0x2000, 0xFFFE, 0x1000, 0, 3);
  EXPECT_EQ(pcPeekWord(0x3000, 0), 0x1234);
  // An odd offset writes exactly there.
  pcFillCells(0x2000, 0x0101, 0x0742, 1);
  EXPECT_EQ(pcPeekByte(0x2000, 0x0100), 0);
  EXPECT_EQ(pcPeekWord(0x2000, 0x0101), 0x0742);
  // The largest counts at the top of the map stay inside it.
  pcFillCells(0xFFFF, 0xFFF0, 0x0720, 0xFFFF);
  EXPECT_EQ(pcPeekWord(0xFFFF, 0xFFFE), 0x0720);
  pcMoveCells(0x1000, 0, 0xFFFF, 0x0010, 0xFFFF);
  EXPECT_EQ(pcPeekWord(0x1000, 0xFFEE), 0x0720);
  pcMoveCells(0xFFFF, 0x0010, 0xF000, 0, 0xFFFF);
}

TEST_F(MachineTest, RectanglesWriteTheirRowsAndNothingBetween) {
  powerOn();
  pcTakeScreenChanged();
  // Three rows of two cells from row 1, column 5 of the colour page.
  pcFillCellRows(kColourVideoSegment, 2 * (80 + 5), 160, 0x1F41, 2, 3);
  EXPECT_TRUE(pcTakeScreenChanged());
  PcScreen screen = pcScreen();
  for (int row = 1; row <= 3; ++row) {
    EXPECT_EQ(screen.cells[row * 80 + 5], 0x1F41) << row;
    EXPECT_EQ(screen.cells[row * 80 + 6], 0x1F41) << row;
    EXPECT_EQ(screen.touched[row * 80 + 5], 1) << row;
    EXPECT_EQ(screen.touched[row * 80 + 7], 0) << "between rows, " << row;
    EXPECT_EQ(screen.touched[row * 80 + 4], 0) << "between rows, " << row;
  }
  // A column, and the same rectangle moved, read back and written.
  pcFillCellRows(0x2000, 0x0100, 160, 0x0742, 1, 4);
  EXPECT_EQ(pcPeekWord(0x2000, 0x0100 + 3 * 160), 0x0742);
  EXPECT_EQ(pcPeekWord(0x2000, 0x0102), 0);
  pcMoveCellRows(0x3000, 0x0010, 20, 0x2000, 0x0100, 160, 1, 4);
  uint16_t cells[4] = {};
  pcReadCellRows(cells, 0x3000, 0x0010, 20, 1, 4);
  EXPECT_EQ(cells[3], 0x0742);
  const uint16_t two[4] = {0x0101, 0x0202, 0x0303, 0x0404};
  pcWriteCellRows(0x3000, 0x0100, 6, two, 2, 2);
  EXPECT_EQ(pcPeekWord(0x3000, 0x0102), 0x0202);
  EXPECT_EQ(pcPeekWord(0x3000, 0x0104), 0) << "the gap between the rows";
  EXPECT_EQ(pcPeekWord(0x3000, 0x0106), 0x0303);
  // At an odd offset the cells land exactly there.
  pcFillCellRows(0x2000, 0x0201, 4, 0x0743, 1, 2);
  EXPECT_EQ(pcPeekByte(0x2000, 0x0200), 0);
  EXPECT_EQ(pcPeekWord(0x2000, 0x0201), 0x0743);
  EXPECT_EQ(pcPeekWord(0x2000, 0x0205), 0x0743);
}

TEST_F(MachineTest, RectanglesStopAtTheEndOfTheirSegment) {
  powerOn();
  // 2000:FFFF is the segment's last byte; 3000:0000 comes right after it.
  pcPokeWord(0x3000, 0, 0x1234);
  pcPokeWord(0x3000, 0x10, 0x1234);
  // Rows at FF00h and FF80h fit; the third would start past the end.
  pcFillCellRows(0x2000, 0xFF00, 0x80, 0x0741, 4, 5);
  EXPECT_EQ(pcPeekWord(0x2000, 0xFF86), 0x0741);
  EXPECT_EQ(pcPeekWord(0x3000, 0), 0x1234);
  EXPECT_EQ(pcPeekWord(0x3000, 0x10), 0x1234);
  // A row that reaches the end is cut there.
  pcFillCellRows(0x2000, 0xFFF8, 2, 0x0742, 8, 1);
  EXPECT_EQ(pcPeekWord(0x2000, 0xFFFE), 0x0742);
  EXPECT_EQ(pcPeekWord(0x3000, 0), 0x1234);
  pcMoveCellRows(0x2000, 0xFFF0, 0x20, 0x1000, 0, 0x20, 16, 3);
  EXPECT_EQ(pcPeekWord(0x3000, 0), 0x1234);
  EXPECT_EQ(pcPeekWord(0x3000, 0x10), 0x1234);
  const uint16_t cells[16] = {0x0744, 0x0744, 0x0744, 0x0744, 0x0744,
                              0x0744, 0x0744, 0x0744, 0x0744, 0x0744};
  pcWriteCellRows(0x2000, 0xFFF8, 0x100, cells, 8, 2);
  EXPECT_EQ(pcPeekWord(0x2000, 0xFFFE), 0x0744);
  EXPECT_EQ(pcPeekWord(0x3000, 0), 0x1234);
  uint16_t back[8] = {};
  pcReadCellRows(back, 0x2000, 0xFFFC, 0x100, 8, 1);
  EXPECT_EQ(back[1], 0x0744);
  EXPECT_EQ(back[2], 0) << "nothing read past the end";
  // The largest rectangles at the top of the map stay inside it.
  pcFillCellRows(0xFFFF, 0xFFF0, 0xFFFF, 0x0720, 0xFFFF, 0xFFFF);
  pcMoveCellRows(0xFFFF, 0x0010, 0x8000, 0xF000, 0, 0x8000, 0xFFFF, 0xFFFF);
}

TEST_F(MachineTest, OverlappingRectanglesMoveRowByRowFromTheFirst) {
  powerOn();
  for (uint16_t row = 0; row < 3; ++row) {
    pcFillCells(0x2000, static_cast<uint16_t>(row * 8),
                static_cast<uint16_t>(0x0730 + row), 4);
  }
  // Down one row: each row is one block move, the first first.
  pcMoveCellRows(0x2000, 8, 8, 0x2000, 0, 8, 4, 2);
  EXPECT_EQ(pcPeekWord(0x2000, 8), 0x0730);
  EXPECT_EQ(pcPeekWord(0x2000, 16), 0x0730);
  // Two cells right within each row, as memmove would.
  pcMoveCellRows(0x2000, 4, 8, 0x2000, 0, 8, 2, 1);
  EXPECT_EQ(pcPeekWord(0x2000, 4), 0x0730);
}

TEST_F(MachineTest, ScrollMovesRowsUpAndBlanksTheBottom) {
  powerOn();
  for (uint16_t row = 0; row < 25; ++row) {
    pcFillCells(kColourVideoSegment, static_cast<uint16_t>(row * 160),
                static_cast<uint16_t>(0x0700 | ('A' + row)), 80);
  }
  biosScrollUp(1, 0x4F, 0, 0, 23, 79);
  EXPECT_EQ(simRowText(1), std::string(80, 'B'));
  EXPECT_EQ(simRowText(24), std::string(80, ' '));
  EXPECT_EQ(simAttr(24, 1), 0x4F);
  EXPECT_EQ(simRowText(25), std::string(80, 'Y'))
      << "rows outside the region stay";
  biosScrollUp(0, 0x07, 0, 0, 200, 200);  // clamped to the screen
  EXPECT_EQ(simRowText(25), std::string(80, ' '));
}

TEST_F(MachineTest, TeletypeRingsTheBellAndWritesGlyphs) {
  powerOn();
  biosSetCursorPosition(2, 78);
  biosTeletype(7);
  EXPECT_EQ(simLog().bells, 1);
  biosTeletype(11);
  biosTeletype('x');
  EXPECT_EQ(simCell(3, 79) & 0xFF, 11);
  EXPECT_EQ(simCell(3, 80) & 0xFF, 'x');
  uint8_t row = 0, col = 0;
  uint16_t shape = 0;
  biosGetCursor(row, col, shape);
  EXPECT_EQ(row, 3);
  EXPECT_EQ(col, 0);
}

TEST_F(MachineTest, StatusRegisterRetraceBitToggles) {
  powerOn();
  uint16_t port = 0x03DA;
  uint8_t first = pcInPort(port) & kStatusRetrace;
  uint8_t second = pcInPort(port) & kStatusRetrace;
  EXPECT_NE(first, second);
  EXPECT_EQ(pcInPort(0x0060), 0xFF);
}

TEST_F(MachineTest, Ega43RowsOnlyWithAnEgaBios) {
  config.egaBios = false;
  powerOn();
  EXPECT_FALSE(biosSetEga43Rows());
  EXPECT_EQ(biosScreenRows(), 25);

  config.egaBios = true;
  powerOn();
  EXPECT_TRUE(biosSetEga43Rows());
  EXPECT_EQ(biosScreenRows(), 43);
  EXPECT_EQ(pcPeekByte(kBiosDataSegment, kBdaCharHeight), 8);
  biosSetVideoMode(kModeColour80);
  EXPECT_EQ(biosScreenRows(), 25);
}

// A VGA BIOS keeps the 43-row mode's 350 scan lines for later mode sets
// until other ones are chosen; an EGA's mode set always has its own cells.
TEST_F(MachineTest, AVgaKeepsTheScanLinesChosenLast) {
  config = SimConfig(sharedHost::AdapterKind::kVga);
  powerOn();
  EXPECT_EQ(pcPeekByte(kBiosDataSegment, kBdaVgaDisplayData), 0x11);
  ASSERT_TRUE(biosSetEga43Rows());
  EXPECT_EQ(pcPeekByte(kBiosDataSegment, kBdaVgaDisplayData), 0x01);
  biosSetVideoMode(kModeColour80);
  EXPECT_EQ(pcPeekByte(kBiosDataSegment, kBdaCharHeight), 14);
  EXPECT_EQ(pcPeekWord(kBiosDataSegment, kBdaCursorShape), kCursor14);
  biosSelectScanLines(kScanLines200);
  EXPECT_EQ(pcPeekByte(kBiosDataSegment, kBdaVgaDisplayData), 0x81);
  biosSetVideoMode(kModeColour80);
  EXPECT_EQ(pcPeekByte(kBiosDataSegment, kBdaCharHeight), 8);
  biosSelectScanLines(kScanLines400);
  biosSetVideoMode(kModeColour80);
  EXPECT_EQ(pcPeekByte(kBiosDataSegment, kBdaCharHeight), 16);
  EXPECT_EQ(pcPeekByte(kBiosDataSegment, kBdaVgaDisplayData), 0x11);

  config = SimConfig(sharedHost::AdapterKind::kEga);
  powerOn();
  EXPECT_EQ(pcPeekByte(kBiosDataSegment, kBdaVgaDisplayData), 0);
  ASSERT_TRUE(biosSetEga43Rows());
  biosSelectScanLines(kScanLines400);
  EXPECT_EQ(pcPeekByte(kBiosDataSegment, kBdaVgaDisplayData), 0);
  biosSetVideoMode(kModeColour80);
  EXPECT_EQ(pcPeekByte(kBiosDataSegment, kBdaCharHeight), 14);
}

TEST_F(MachineTest, Ega43RowsOnAMonochromeDisplayStayInMode7) {
  config.combinationCode = 0x05;
  config.egaMonochrome = 1;
  config.crtcPort = 0x03B4;
  config.charHeight = 14;
  config.videoMode = kModeMono80;
  powerOn();
  ASSERT_TRUE(biosSetEga43Rows());
  EXPECT_EQ(biosScreenRows(), 43);
  EXPECT_EQ(pcPeekByte(kBiosDataSegment, kBdaVideoMode), kModeMono80);
  EXPECT_EQ(biosVideoSegment(), kMonoVideoSegment);
  EXPECT_TRUE(pcScreen().mono);
}

TEST_F(MachineTest, ExecNeedsFreeMemoryForTheInterpreter) {
  config.freeParagraphs = 0x100;
  powerOn();
  const uint8_t program[] = "\\COMMAND.COM";
  const uint8_t tail[] = {0, 13};
  EXPECT_EQ(dosExec(program, tail), kDosNotEnoughMemory);
  EXPECT_TRUE(simLog().launches.empty());

  config.freeParagraphs = 0x8000;
  powerOn();
  EXPECT_EQ(dosExec(program, tail), kDosOk);
  ASSERT_EQ(simLog().launches.size(), 1u);
  EXPECT_EQ(simLog().launches[0].program, "\\COMMAND.COM");
}

}  // namespace
