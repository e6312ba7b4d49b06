// System services on the simulated PC: clock, date and command tail, tick
// counts, pauses, the timer event's delivery, launching a command, the heap
// and the program's end.
#include "console/services.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "console/line_editor.h"
#include "console/tests/console_test_support.h"
#include "console/text_console.h"
#include "test_support/dos_memory.h"

using namespace consoletest;

namespace {

// The programs given to simRun capture nothing, so they pass their results out through these
// globals.
String255 gText;
int gCalls;
// Handler calls running at this moment; gMaxDepth keeps the highest value, and 2 there would mean
// a nested delivery.
int gDepth;
int gMaxDepth;
std::vector<uint32_t> gCallTicks;
std::vector<uint32_t> gReturnTicks;
uint32_t gTick;
uint32_t gTick2;
int16_t gRow;
int16_t gColumn;

// Makes no console call, so it crosses no step boundary itself. The tick comes from the simulator
// and not from the services' own counter.
void countingHandler() {
  ++gCalls;
  gCallTicks.push_back(simTicks());
}

// The globals outlive a test, so each test that counts handler calls clears them first.
void resetCounts() {
  gCalls = 0;
  gDepth = 0;
  gMaxDepth = 0;
  gCallTicks.clear();
  gReturnTicks.clear();
}

TEST(ClockTime, RoundsToTheNearestSecondWithoutWrappingTheHour) {
  struct Case {
    int h, m, s, cs;
    const char* text;
  };
  // From 50 hundredths on the second is rounded up, and the carry runs through minutes and hours:
  // 12:59:59.99 gives 13:00:00. Half a second before midnight gives hour 24, not 00.
  const Case cases[] = {
      {12, 0, 0, 49, "12:00:00"},   {12, 0, 0, 50, "12:00:01"},
      {23, 59, 59, 50, "24:00:00"}, {23, 59, 59, 49, "23:59:59"},
      {12, 59, 59, 99, "13:00:00"}, {0, 0, 0, 0, "00:00:00"},
      {9, 5, 7, 0, "09:05:07"}};
  for (const Case& c : cases) {
    SimConfig config = quickConfig();
    config.hours = c.h;
    config.minutes = c.m;
    config.seconds = c.s;
    config.hundredths = c.cs;
    startConsole(config);
    simRun([] { gText = clockTime(); });
    EXPECT_EQ(str(gText), c.text);
  }
}

TEST(ClockDate, MonthDayYearWithLeadingZeros) {
  struct Case {
    int year, month, day;
    const char* text;
  };
  // One-digit months and days get a leading zero.
  const Case cases[] = {{2026, 3, 5, "03-05-2026"},
                        {2026, 12, 20, "12-20-2026"},
                        {1999, 1, 31, "01-31-1999"}};
  for (const Case& c : cases) {
    SimConfig config = quickConfig();
    config.year = c.year;
    config.month = c.month;
    config.day = c.day;
    startConsole(config);
    simRun([] { gText = clockDate(); });
    EXPECT_EQ(str(gText), c.text);
  }
}

TEST(CommandTail, SkipsLeadingBlanksAndUpperCases) {
  struct Case {
    const char* typed;
    const char* tail;
  };
  // Leading blanks go, trailing ones stay. The braces lie just past z in the character set, so
  // "{a}z" shows that the capitals stop exactly at z.
  const Case cases[] = {{"  /43 x", "/43 X"}, {"", ""},       {"   ", ""},
                        {"ab  ", "AB  "},     {"/43", "/43"}, {"{a}z", "{A}Z"}};
  for (const Case& c : cases) {
    SimConfig config = quickConfig();
    config.tail = c.typed;
    startConsole(config);
    simRun([] { gText = commandTail(); });
    EXPECT_EQ(str(gText), c.tail) << '"' << c.typed << '"';
  }
}

TEST(SecondsToTicks, EighteenPointTwoPerSecond) {
  // Covers the remainders of a division by 5. For 8 seconds: 18 × 8 = 144, plus 8 / 5 = 1, plus 1
  // for the remainder 3, gives 146.
  const uint32_t cases[][2] = {{0, 0},     {1, 18},         {2, 36},   {3, 55},
                               {4, 73},    {5, 91},         {10, 182}, {8, 146},
                               {60, 1092}, {86400, 1572480}};
  for (const auto& c : cases) EXPECT_EQ(secondsToTicks(c[0]), c[1]) << c[0];
}

TEST(Pause, RunsItsTicksWhenNothingHappens) {
  const int32_t seconds[] = {1, 3, 5};
  for (int32_t n : seconds) {
    startConsole(quickConfig());
    // A static can be used in the lambda without a capture. It is assigned on its own line,
    // because an initializer would run in the first pass only.
    static int32_t current;
    current = n;
    simRun([] {
      gTick = simTicks();
      pause(current);
      gTick2 = simTicks();
    });
    // Exact to the tick: three seconds must take 55 ticks.
    EXPECT_EQ(gTick2 - gTick, secondsToTicks(static_cast<uint32_t>(n))) << n;
  }
}

TEST(Pause, AKeyEndsItAndStaysInTheBuffer) {
  SimConfig config = quickConfig();
  // Tick 20 is well before the 91 ticks of a five-second pause, so only the key can have ended it.
  config.keys = {{20, 'k'}};
  startConsole(config);
  simRun([] {
    pause(5);
    gTick = simTicks();
    // The pause watches the count of key-downs and does not read the key, so it must still be
    // here.
    gText = readKey();
  });
  EXPECT_EQ(gTick, 20u);
  EXPECT_EQ(str(gText), "k");
}

TEST(Pause, AShiftKeyAloneEndsItAndLeavesNothing) {
  SimConfig config = quickConfig();
  // The keyboard hook counts this key-down, which ends the pause, but no character reaches the
  // BIOS buffer; readKey then returns an empty text.
  config.keys = {{20, kKeyShiftOnly}};
  startConsole(config);
  simRun([] {
    pause(5);
    gTick = simTicks();
    gText = readKey();
  });
  EXPECT_EQ(gTick, 20u);
  EXPECT_EQ(gText.length, 0);
}

TEST(Pause, KeysAlreadyBufferedDoNotEndIt) {
  SimConfig config = quickConfig();
  config.keys = {{1, 'a'}};
  startConsole(config);
  simRun([] {
    while (simTicks() < 2) pcIdle(10);  // 'a' is in the buffer now
    gTick = simTicks();
    pause(1);
    gTick2 = simTicks();
    gText = readKey();
  });
  // The pause compares the key-down count with its value on entry, so an earlier key does not
  // shorten the 18 ticks.
  EXPECT_EQ(gTick2 - gTick, 18u);
  EXPECT_EQ(str(gText), "a");
}

TEST(Pause, ZeroOrHugeCountsWaitForAKeyOnly) {
  // The untimed cases: zero, the first count past the timed range, a negative one and the largest
  // possible.
  const int32_t counts[] = {0, 131072, -1, std::numeric_limits<int32_t>::max()};
  for (int32_t n : counts) {
    SimConfig config = quickConfig();
    // It must also come before the 120-second limit of quickConfig, which is 2184 ticks.
    config.keys = {{2000, 'k'}};  // well past any timed pause here
    startConsole(config);
    static int32_t current;
    current = n;
    simRun([] {
      pause(current);
      gTick = simTicks();
    });
    EXPECT_EQ(gTick, 2000u) << n;
  }
}

TEST(Pause, ATimerExpiryEndsItButRunsNoHandlerInside) {
  startConsole(quickConfig());
  resetCounts();
  simRun([] {
    setTimer(1, countingHandler);
    enableTimer();
    gTick = simTicks();
    // Without a time limit and without keys, the expiry is the one thing that can end this pause.
    pause(0);
    gTick2 = simTicks();
    // Reads the counter directly; a console call here would be a boundary and deliver the event
    // too early.
    gRow = static_cast<int16_t>(gCalls);  // before the next boundary
    cursorRow();                          // a boundary: delivered here
  });
  EXPECT_EQ(gTick2 - gTick, 18u);
  EXPECT_EQ(gRow, 0);
  EXPECT_EQ(gCalls, 1);
}

TEST(Timer, FirstAfterEighteenTicksThenEveryEighteen) {
  startConsole(quickConfig());
  resetCounts();
  // Polling with readKey gives a boundary at each turn, so a delivery follows its expiry at once.
  simRun([] {
    setTimer(1, countingHandler);
    enableTimer();
    gTick = simTicks();
    while (gCalls < 4) readKey();
  });
  ASSERT_EQ(gCallTicks.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    // The calls must come 18, 36, 54 and 72 ticks after the start. The hook reloads the countdown
    // at the expiry itself, so no delay adds up.
    EXPECT_EQ(gCallTicks[i] - gTick, 18u * (i + 1)) << i;
  }
}

TEST(Timer, DeliveredOnlyAtBoundariesOnceForManyExpiries) {
  SimConfig config = quickConfig();
  config.keys = {{100, kKeyEnter}};  // five expiries during the entry
  startConsole(config);
  resetCounts();
  simRun([] {
    setTimer(1, countingHandler);
    enableTimer();
    // One long operation: the event expires during it but must wait until it is over.
    gText = inputLine(textOf(""));
    gRow = static_cast<int16_t>(gCalls);
    // The first call delivers the event. The second must find nothing, as the pending state is a
    // flag and not a count of expiries.
    cursorColumn();
    cursorColumn();
  });
  EXPECT_EQ(gRow, 0);
  EXPECT_EQ(gCalls, 1);
}

// Runs longer than a period, crossing boundaries of its own.
void slowHandler() {
  ++gCalls;
  ++gDepth;
  if (gDepth > gMaxDepth) gMaxDepth = gDepth;
  gCallTicks.push_back(simTicks());
  // Forty ticks span two whole periods of 18, so the event expires again while the handler runs.
  uint32_t until = simTicks() + 40;
  while (simTicks() < until) readKey();
  // Taken at the end of the handler, to measure how soon the next delivery follows.
  gReturnTicks.push_back(simTicks());
  --gDepth;
}

TEST(Timer, NeverNestedAndRunsAgainRightAfterALongHandler) {
  startConsole(quickConfig());
  resetCounts();
  simRun([] {
    setTimer(1, slowHandler);
    enableTimer();
    while (gCalls < 2) readKey();
  });
  // The readKey calls inside the handler are boundaries with an expiry pending, yet they must not
  // start it again.
  EXPECT_EQ(gMaxDepth, 1);
  ASSERT_EQ(gCallTicks.size(), 2u);
  // Expiries meanwhile are one pending delivery, made at the next boundary.
  ASSERT_GE(gReturnTicks.size(), 1u);
  EXPECT_LE(gCallTicks[1] - gReturnTicks[0], 1u);
}

TEST(Timer, NoHandlerBeforeEnableTimer) {
  startConsole(quickConfig());
  resetCounts();
  simRun([] {
    setTimer(1, countingHandler);
    // More than three periods with boundaries all along, so a running timer would have been
    // noticed.
    uint32_t until = simTicks() + 60;
    while (simTicks() < until) readKey();
  });
  EXPECT_EQ(gCalls, 0);
}

TEST(Timer, SetTimerRange) {
  struct Case {
    int32_t seconds;
    bool fatal;
  };
  // Both ends of the accepted range, the values next to them and a negative one.
  const Case cases[] = {
      {1, false}, {86400, false}, {0, true}, {86401, true}, {-5, true}};
  for (const Case& c : cases) {
    SimConfig config = quickConfig();
    // Answers "Hit any key" in the fatal cases; the others return before it is typed.
    config.keys = {{100, 'k'}};
    startConsole(config);
    static int32_t current;
    current = c.seconds;
    int status = simRun([] { setTimer(current, countingHandler); });
    // A fatal error also ends with exit status 0, so kSimReturned is what tells a normal return
    // apart.
    EXPECT_EQ(status, c.fatal ? 0 : kSimReturned) << c.seconds;
    EXPECT_EQ(rowWith("Illegal function call in module TARVO at setTimer") != 0,
              c.fatal)
        << c.seconds;
  }
}

// --- runCommand ------------------------------------------------------------

std::string gCommand;

// Runs one command from row 12 and returns the status of simRun. gRow and gColumn are set only if
// runCommand comes back; after a fatal error they keep their old values.
int launch(SimConfig config, const std::string& command) {
  gCommand = command;
  startConsole(config);
  return simRun([] {
    setCursor(12, 1);
    runCommand(textOf(reinterpret_cast<const uint8_t*>(gCommand.data()),
                      static_cast<uint16_t>(gCommand.size())));
    gRow = cursorRow();
    gColumn = cursorColumn();
  });
}

TEST(RunCommand, TailIsSlashCAndTheLineAsTyped) {
  struct Case {
    std::string command;
    std::string tail;
  };
  // An empty line gives an empty tail, without "/C ". A leading blank is kept, hence the two
  // blanks before Echo. With 124 characters and the three of "/C " the tail is full at 127.
  const Case cases[] = {{"dir /w", "/C dir /w"},
                        {"", ""},
                        {" Echo, \"x\" ", "/C  Echo, \"x\" "},
                        {std::string(124, 'e'), "/C " + std::string(124, 'e')}};
  for (const Case& c : cases) {
    EXPECT_EQ(launch(quickConfig(), c.command), kSimReturned);
    // Stops the test before launches[0] is read from an empty list.
    ASSERT_EQ(simLog().launches.size(), 1u);
    EXPECT_EQ(simLog().launches[0].tail, c.tail);
    EXPECT_EQ(simLog().launches[0].program, "\\COMMAND.COM");
  }
}

TEST(RunCommand, OverlongLineIsFatalAndRunsNothing) {
  SimConfig config = quickConfig();
  config.keys = {{100, 'k'}};
  // One character more than fits: 125 + 3 = 128. Status 0 shows that the program ended instead of
  // returning.
  EXPECT_EQ(launch(config, std::string(125, 'e')), 0);
  EXPECT_TRUE(simLog().launches.empty());
  EXPECT_NE(rowWith("Illegal function call in module TARVO at runCommand"), 0);
}

TEST(RunCommand, InterpreterFromTheFirstExactComspec) {
  struct Case {
    std::vector<std::string> environment;
    std::string program;
  };
  // The name must match exactly, in capitals and up to the equals sign, and the first match wins.
  // A longer name, a longer prefix or an entry without an equals sign falls back to \COMMAND.COM.
  const Case cases[] = {
      {{}, "\\COMMAND.COM"},
      {{"PATH=C:\\DOS", "COMSPEC=C:\\DOS\\COMMAND.COM", "COMSPEC=D:\\4DOS.COM"},
       "C:\\DOS\\COMMAND.COM"},
      {{"comspec=C:\\LOWER.COM"}, "\\COMMAND.COM"},
      {{"COMSPECX=C:\\X.COM"}, "\\COMMAND.COM"},
      {{"XCOMSPEC=C:\\X.COM"}, "\\COMMAND.COM"},
      {{"COMSPEC"}, "\\COMMAND.COM"},
      {{"COMSPECX=a", "COMSPEC=/bin/bash"}, "/bin/bash"},
  };
  for (const Case& c : cases) {
    SimConfig config = quickConfig();
    config.environment = c.environment;
    EXPECT_EQ(launch(config, "ver"), kSimReturned);
    ASSERT_EQ(simLog().launches.size(), 1u);
    EXPECT_EQ(simLog().launches[0].program, c.program);
  }
}

TEST(RunCommand, DosFailuresAreFatal) {
  struct Case {
    uint8_t error;
    const char* report;
  };
  // Error 8 is reported as lack of memory; the other two share the general message.
  const Case cases[] = {
      {8, "Out of memory in module TARVO at runCommand"},
      {2, "Illegal function call in module TARVO at runCommand"},
      {5, "Illegal function call in module TARVO at runCommand"}};
  for (const Case& c : cases) {
    SimConfig config = quickConfig();
    config.launchResult = c.error;
    config.keys = {{100, 'k'}};
    EXPECT_EQ(launch(config, "nothere"), 0);
    EXPECT_NE(rowWith(c.report), 0) << c.report;
    EXPECT_NE(rowWith("Hit any key to return to system"), 0);
  }
}

// What the command would find, recorded while it runs and checked after the program has returned.
struct DuringLaunch {
  uint16_t largestFree;
  // The vectors are null before consoleStart on this machine, so any other value means a hook is
  // still in place.
  bool timerHooked;
  bool keyboardHooked;
  uint16_t cursorShape;
  int cursorRow;
  int cursorColumn;
};
DuringLaunch gDuring;

TEST(RunCommand, HandsMemoryHandlersAndCursorToTheCommand) {
  SimConfig config = quickConfig();
  // Counted from 0, so the console must report row 17 and column 5 afterwards.
  config.launchCursorRow = 16;
  config.launchCursorCol = 4;
  gCommand = "dir";
  startConsole(config);
  simOnLaunch([] {
    gDuring.largestFree = largestFreeBlock();
    gDuring.timerHooked = dosGetVector(kVectorTimer) != nullptr;
    gDuring.keyboardHooked = dosGetVector(kVectorKeyboard) != nullptr;
    PcScreen s = pcScreen();
    gDuring.cursorShape = s.cursorShape;
    gDuring.cursorRow = s.cursorRow;
    gDuring.cursorColumn = s.cursorCol;
  });
  static int32_t heapBefore;
  static int32_t heapAfter;
  static uint16_t freeBefore;
  static uint16_t freeAfter;
  simRun([] {
    // A count of 0 only asks for the size and leaves the heap alone.
    heapBefore = shrinkHeap(0);
    freeBefore = largestFreeBlock();
    setCursor(12, 7);
    runCommand(textOf("dir"));
    heapAfter = shrinkHeap(0);
    freeAfter = largestFreeBlock();
    gRow = cursorRow();
    gColumn = cursorColumn();
  });
  // Measured in paragraphs: 0x4000 of them are 256 KiB.
  EXPECT_GT(gDuring.largestFree, freeBefore + 0x4000);  // the heap went back
  EXPECT_EQ(heapAfter, heapBefore);                     // and came back
  EXPECT_EQ(freeAfter, freeBefore);
  EXPECT_FALSE(gDuring.timerHooked);
  EXPECT_FALSE(gDuring.keyboardHooked);
  EXPECT_NE(gDuring.cursorShape, kCursorOff);
  // Row 12 and column 7 of the console, counted from 0: the cursor was moved there before the
  // command started.
  EXPECT_EQ(gDuring.cursorRow, 11);
  EXPECT_EQ(gDuring.cursorColumn, 6);
  // Afterwards: the cursor where the command left it, hidden again.
  EXPECT_EQ(gRow, 17);
  EXPECT_EQ(gColumn, 5);
  EXPECT_EQ(pcScreen().cursorShape, kCursorOff);
  EXPECT_NE(dosGetVector(kVectorTimer), nullptr);
  EXPECT_NE(dosGetVector(kVectorKeyboard), nullptr);
}

TEST(RunCommand, ACommandLeavingTheCursorOnTheLastRowEndsTheLine) {
  SimConfig config = quickConfig();
  config.launchCursorRow = 24;  // 0-based: the last screen row
  config.launchCursorCol = 10;
  EXPECT_EQ(launch(config, "dir"), kSimReturned);
  // The last row is reserved, so the text scrolls and the cursor goes to the start of row 24.
  EXPECT_EQ(gRow, 24);
  EXPECT_EQ(gColumn, 1);
}

TEST(RunCommand, NoTicksCountWhileTheCommandRuns) {
  SimConfig config = quickConfig();
  // About five periods of the timer event, which would have expired if its ticks had been counted.
  config.launchMilliseconds = 5000;  // about 91 ticks
  config.keys = {{10, 'k'}};         // the command starts with this key
  startConsole(config);
  resetCounts();
  simRun([] {
    setTimer(1, countingHandler);
    enableTimer();
    // Holds the program until tick 10, so 10 of the first 18 ticks are used up. Taking the hooks
    // out for the launch leaves the countdown at the remaining 8.
    while (readKey().length == 0) {
    }
    runCommand(textOf("sleep 5"));
    gTick = simTicks();
    while (gCalls < 1) readKey();
  });
  ASSERT_EQ(gCallTicks.size(), 1u);
  // Eight ticks of the first period were left when the command started.
  EXPECT_EQ(gCallTicks[0] - gTick, 8u);
}

// --- shrinkHeap --------------------------------------------------------------

TEST(ShrinkHeap, GivesBackAndTakesWholeParagraphs) {
  startConsole(quickConfig());
  static std::vector<int32_t> sizes;
  // The vector is static, so a repeated run of the test would still find the old sizes in it.
  sizes.clear();
  static uint16_t freeAfterGiving;
  simRun([] {
    sizes.push_back(shrinkHeap(0));
    sizes.push_back(shrinkHeap(-1));
    sizes.push_back(shrinkHeap(-16));
    // Seventeen bytes need two paragraphs, so the heap goes from h - 32 to h - 64.
    sizes.push_back(shrinkHeap(-17));
    sizes.push_back(shrinkHeap(16));
    // Exactly 502 paragraphs, with no rounding.
    sizes.push_back(shrinkHeap(-8032));
    freeAfterGiving = largestFreeBlock();
    // This value has no positive counterpart in 32 bits, so its size cannot be had by a plain
    // change of sign. It must simply empty the heap.
    sizes.push_back(shrinkHeap(std::numeric_limits<int32_t>::min()));
    // Nothing is left to give back, and the result must stay 0 rather than go negative.
    sizes.push_back(shrinkHeap(-1));
    sizes.push_back(shrinkHeap(std::numeric_limits<int32_t>::max()));
  });
  ASSERT_EQ(sizes.size(), 9u);
  int32_t h = sizes[0];
  // 0x7000 paragraphs are 448 KiB.
  EXPECT_GE(h, 0x7000 * 16);  // nearly all of the 512 KiB free above us
  EXPECT_EQ(sizes[1], h - 16);
  EXPECT_EQ(sizes[2], h - 32);
  EXPECT_EQ(sizes[3], h - 64);
  EXPECT_EQ(sizes[4], h - 48);
  EXPECT_EQ(sizes[5], h - 48 - 8032);
  EXPECT_GE(freeAfterGiving, 8032 / 16);  // VwInit's two 4016-byte buffers fit
  EXPECT_EQ(sizes[6], 0);
  EXPECT_EQ(sizes[7], 0);
  EXPECT_EQ(sizes[8], h);  // as far as DOS allows: everything again
}

// --- endProgram --------------------------------------------------------------

TEST(EndProgram, KeepsTheScreenAndPutsTheCursorBack) {
  SimConfig config = quickConfig();
  // Differs from the usual start-up shape, so the check below shows that the shape found at the
  // start is restored, not a fixed one.
  config.cursorShape = 0x0D0E;
  startConsole(config);
  int status = simRun([] {
    setCursor(7, 1);
    printText(textOf("kept"));
    endLine();
    endProgram();
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(trimmedRow(7), "kept");
  // The number of rows was not changed, so no mode may be set; that would clear the text to be
  // kept.
  EXPECT_TRUE(simLog().modeSets.empty());
  EXPECT_EQ(pcScreen().cursorShape, 0x0D0E);
  EXPECT_EQ(pcScreen().cursorRow, 7);  // row 8, 0-based
  EXPECT_EQ(pcScreen().cursorCol, 0);
  // Null is what consoleStart found in the vectors on this machine.
  EXPECT_EQ(dosGetVector(kVectorTimer), nullptr);
  EXPECT_EQ(dosGetVector(kVectorKeyboard), nullptr);
}

TEST(EndProgram, IsABoundaryForAPendingEvent) {
  startConsole(quickConfig());
  resetCounts();
  simRun([] {
    setTimer(1, countingHandler);
    enableTimer();
    while (simTicks() < 20) pcIdle(10);
    // pcIdle is not a step boundary, so the event that expired at tick 18 is still pending.
    // endProgram must deliver it before it takes the hooks out.
    endProgram();
  });
  EXPECT_EQ(gCalls, 1);
}

}  // namespace
