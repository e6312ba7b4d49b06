// The entry and wait sequence: the start time's check, the command line,
// the wait and the launch.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/tests/tarvo_fixture.h"

namespace tarvo_test {
namespace {

// Key ticks of a run that types at its own pace: the time entry starts at
// about tick 110, after the banner's pause and the input window's.
constexpr uint32_t kTimeTick = 120;
constexpr uint32_t kCommandTick = 147;
// Well after the event of a standard run: the wait loop is running.
constexpr uint32_t kLateTick = 700;

// What the program had done when it launched its command.
struct LaunchView {
  bool seen = false;
  std::string clock;  // DOS time, rounded to the second as the clock shows it
  int day = 0;
  int cursorRow = 0;  // 1-based hardware cursor as the command finds it
  int cursorCol = 0;
  std::string executing;  // screen row 13
};
LaunchView launchView;

void RecordLaunch() {
  uint8_t h = 0, m = 0, s = 0, hundredths = 0;
  dosGetTime(h, m, s, hundredths);
  // The clock's rounding: the half second rounds up, and the hour is not
  // wrapped.
  int total = (h * 60 + m) * 60 + s + (hundredths >= 50 ? 1 : 0);
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", total / 3600,
                total / 60 % 60, total % 60);
  uint16_t year = 0;
  uint8_t month = 0, day = 0;
  dosGetDate(year, month, day);
  PcScreen screen = pcScreen();
  launchView.seen = true;
  launchView.clock = text;
  launchView.day = day;
  launchView.cursorRow = screen.cursorRow + 1;
  launchView.cursorCol = screen.cursorCol + 1;
  launchView.executing = RowPicture(13);
}

int RunWatched(const SimConfig& config) {
  launchView = LaunchView{};
  loadProgram(config);
  simOnLaunch(RecordLaunch);
  return simRun(tarvoStart);
}

SimConfig Typing(const std::string& time, const std::string& command) {
  SimConfig config;
  config.keys =
      Keys(kTimeTick).line(time).at(kCommandTick).line(command).list();
  return config;
}

TEST(TimeEntry, RefusedTimesEndTheProgram) {
  struct Case {
    const char* entry;
    const char* message;
  };
  const Case cases[] = {
      {"24:00:01", "You Have Entered An Incorrect Time!"},
      {"25:00:00", "You Have Entered An Incorrect Time!"},
      {"9:00:00", "You Have Entered An Incorrect Time!"},
      {"abc", "You Have Entered An Incorrect Time!"},
      {"24:00:00 ",
       "You Have Entered An Incorrect Time!"},  // kept inside quotes
      {"", "You Have Entered An Incorrect Time"},
      {"-1", "You Have Entered An Incorrect Time"},
      {"0", "You Have Entered An Incorrect Time"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "\"" << c.entry << "\"");
    SimConfig config;
    std::string typed = c.entry;
    if (!typed.empty() && typed.back() == ' ') typed = "\"" + typed + "\"";
    config.keys = Keys(kTimeTick).line(typed).list();
    ASSERT_EQ(RunWatched(config), 0) << ScreenDump();
    EXPECT_FALSE(launchView.seen);
    // The text area turns red with the message at its top; the last row
    // keeps the blank screen.
    EXPECT_EQ(RowPicture(1), c.message);
    EXPECT_EQ(RowColours(1), Paint(80, 'r'));
    for (int row = 2; row <= 24; ++row) {
      EXPECT_EQ(RowPicture(row), "") << "row " << row;
      EXPECT_EQ(RowColours(row), Paint(80, 'r')) << "row " << row;
    }
    EXPECT_EQ(RowColours(25), "");
  }
}

// Texts that sort inside the range but that the clock never shows are
// accepted; the program then waits until Esc.
TEST(TimeEntry, TimesTheClockNeverShowsWaitForEsc) {
  for (const char* entry : {"1", "12:75:00", "12:5:00", "12:00:00x"}) {
    SCOPED_TRACE(entry);
    SimConfig config = Typing(entry, "dir");
    config.keys.push_back({kLateTick, kKeyEsc});
    ASSERT_EQ(RunWatched(config), 0) << ScreenDump();
    EXPECT_FALSE(launchView.seen);
    EXPECT_GE(simTicks(), kLateTick);
    EXPECT_EQ(RowPicture(13),
              std::string(" Tarvo Executing: DIR  At: ") + entry);
  }
}

// The command runs in the second in which the clock shows the entered time,
// at midnight's two edges too, and a time already past runs tomorrow.
TEST(Launch, AtTheEnteredSecond) {
  struct Case {
    int hours, minutes, seconds;  // the clock at power-on
    const char* entry;
    int day;  // of the launch; the run starts on the 20th
  };
  const Case cases[] = {
      {12, 0, 0, "12:00:30", 20},
      {23, 59, 40, "24:00:00", 20},  // the last half second before midnight
      {23, 59, 40, "00:00:00", 21},  // the first half second after it
      {23, 59, 40, "00:00:10", 21},
      {12, 0, 0, "11:59:59", 21},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    SimConfig config = Typing(c.entry, "dir");
    config.hours = c.hours;
    config.minutes = c.minutes;
    config.seconds = c.seconds;
    if (c.day == 21 && c.hours == 12) {
      // A day of waiting: coarser polls keep the run short.
      config.pollMicroseconds = 50000;
      config.limitSeconds = 2 * 86400;
    }
    ASSERT_EQ(RunWatched(config), 0) << ScreenDump();
    ASSERT_TRUE(launchView.seen);
    EXPECT_EQ(launchView.clock, c.entry);
    EXPECT_EQ(launchView.day, c.day);
    ASSERT_EQ(simLog().launches.size(), 1u);
    EXPECT_EQ(simLog().launches[0].tail, "/C dir");
  }
}

// While it waits the program wakes about once a second, for the clock
// line's tick, and not at the clock's other turns: only at the turn to the
// entered time, where the command starts at once.
TEST(Wait, OneWakeASecondAndTheLaunchAtTheTurnToTheTime) {
  SimConfig config = Typing("12:01:00", "dir");
  int haltsAtWait = -1;
  uint64_t waitFrom = 0;
  loadProgram(config);
  simOnPoll([&haltsAtWait, &waitFrom] {
    if (haltsAtWait < 0 && RowPicture(13).find("Tarvo Executing") == 1) {
      haltsAtWait = simLog().halts;
      waitFrom = simMicroseconds();
    }
  });
  int haltsAtLaunch = -1;
  uint64_t launchedAt = 0;
  simOnLaunch([&haltsAtLaunch, &launchedAt] {
    haltsAtLaunch = simLog().halts;
    launchedAt = simMicroseconds();
  });
  ASSERT_EQ(simRun(tarvoStart), 0) << ScreenDump();
  ASSERT_GE(haltsAtWait, 0);
  ASSERT_EQ(simLog().launches.size(), 1u);
  const double seconds = static_cast<double>(launchedAt - waitFrom) / 1e6;
  ASSERT_GT(seconds, 30.0);
  EXPECT_LE((haltsAtLaunch - haltsAtWait) / seconds, 1.05);
  // The clock shows 12:01:00 from 12:00:59.5, 59.5 s after power-on.
  EXPECT_GE(launchedAt, 59500000u);
  EXPECT_LE(launchedAt, 59501000u);
}

// A step of the wall clock (the system's clock set) into the second the
// clock shows as the entered time is seen at once: the command runs then,
// not a day later. The clock shows 12:30:00 from 12:29:59.5; the step lands
// 0.3 to 0.9 s into that, while the program sleeps until its next tick.
TEST(Launch, AClockStepIntoTheEnteredSecondIsSeenAtOnce) {
  constexpr uint64_t kStepAt = 25550000;  // 12:00:25.55, during the wait
  for (uint64_t tenths : {3u, 5u, 7u, 9u}) {
    SCOPED_TRACE(testing::Message() << "0." << tenths << " s in");
    SimConfig config = Typing("12:30:00", "dir");
    const uint64_t landsAt = (29 * 60 + 59) * 1000000ull + 500000 +
                             tenths * 100000;  // after 12:00:00
    config.clockStepAtMicros = kStepAt;
    config.clockStepMicros = landsAt - kStepAt;
    config.limitSeconds = 120;
    ASSERT_EQ(RunWatched(config), 0) << ScreenDump();
    ASSERT_TRUE(launchView.seen);
    EXPECT_EQ(launchView.clock, "12:30:00");
    EXPECT_EQ(launchView.day, 20);
  }
}

// The command goes to the interpreter exactly as typed; the screen shows it
// in capitals. The status lines are up and the clock has left the cursor
// where the command's output starts.
TEST(Launch, CommandLineAsTyped) {
  struct Case {
    std::vector<std::string> environment;
    std::string command;
    const char* program;
    std::string tail;
  };
  const std::string longest(124, 'e');
  const Case cases[] = {
      {{}, "dir", "\\COMMAND.COM", "/C dir"},
      {{"PATH=C:\\", "COMSPEC=C:\\DOS\\COMMAND.COM"},
       "dir /w",
       "C:\\DOS\\COMMAND.COM",
       "/C dir /w"},
      {{"comspec=C:\\X.COM"}, "dir", "\\COMMAND.COM", "/C dir"},
      {{},
       "echo Hello, \"World\"  ",
       "\\COMMAND.COM",
       "/C echo Hello, \"World\"  "},
      {{}, "", "\\COMMAND.COM", ""},
      {{}, longest, "\\COMMAND.COM", "/C " + longest},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    SimConfig config = Typing("12:00:40", c.command);
    config.environment = c.environment;
    ASSERT_EQ(RunWatched(config), 0) << ScreenDump();
    ASSERT_EQ(simLog().launches.size(), 1u);
    EXPECT_EQ(simLog().launches[0].program, c.program);
    EXPECT_EQ(simLog().launches[0].tail, c.tail);
    EXPECT_EQ(launchView.cursorRow, 12);
    EXPECT_EQ(launchView.cursorCol, 1);
    if (c.command.size() < 40) {
      std::string upper = c.command;
      for (char& ch : upper) {
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
      }
      EXPECT_EQ(launchView.executing,
                " Tarvo Executing: " + upper + "  At: 12:00:40");
    }
  }
}

TEST(Launch, TooLongCommandIsAFatalErrorAndRunsNothing) {
  SimConfig config = Typing("12:00:40", std::string(125, 'x'));
  config.keys.push_back({kLateTick + 200, 'q'});  // "Hit any key"
  ASSERT_EQ(RunWatched(config), 0) << ScreenDump();
  EXPECT_FALSE(launchView.seen);
  EXPECT_NE(FindRow("Illegal function call"), 0) << ScreenDump();
  EXPECT_NE(FindRow("Hit any key to return to system"), 0) << ScreenDump();
  EXPECT_GE(simTicks(), kLateTick + 200) << "waited for the key";
}

TEST(Wait, EscEndsWithoutLaunching) {
  SimConfig config = Typing("12:00:40", "dir");
  config.keys.push_back({400, 'a'});  // other keys are read and dropped
  config.keys.push_back({420, kKeyF1});
  config.keys.push_back({440, kKeyEsc});
  ASSERT_EQ(RunWatched(config), 0);
  EXPECT_FALSE(launchView.seen);
  EXPECT_GE(simTicks(), 440u);
  EXPECT_LT(simTicks(), 460u);
  EXPECT_EQ(RowPicture(13), " Tarvo Executing: DIR  At: 12:00:40");
  EXPECT_NE(RowPicture(12).find("Computer's Current Time Now: 12:00:"),
            std::string::npos);
}

// Esc in the pause after the confirmation cuts it short; the windows still
// close and the status lines appear, and then the wait loop's first key
// read ends the program.
TEST(Wait, EscDuringAClosingPauseEndsAtTheWaitLoop) {
  SimConfig config = Typing("12:00:40", "dir");
  config.keys.push_back({230, kKeyEsc});
  ASSERT_EQ(RunWatched(config), 0);
  EXPECT_FALSE(launchView.seen);
  EXPECT_LT(simTicks(), 300u) << "the second pause was cut short too";
  EXPECT_EQ(RowPicture(11).substr(0, 30), " Tarvo Started This Event At: ");
  EXPECT_EQ(RowPicture(12), "") << "ended before the first clock line";
  EXPECT_EQ(RowPicture(13), " Tarvo Executing: DIR  At: 12:00:40");
  for (int row : {1, 3, 5, 18}) EXPECT_EQ(RowPicture(row), "") << "row " << row;
}

// A 60-character command does not fit after " Tarvo Will Execute: " and
// starts on the next row, followed there by the time.
TEST(Confirmation, LongCommandWrapsToTheNextRow) {
  const std::string command =
      "copy c:\\data\\reports\\*.txt d:\\backup\\report\\ /v /y >nul 2>&1";
  ASSERT_EQ(command.size(), 60u);
  std::string upper = command;
  for (char& ch : upper) {
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  }
  SimConfig config = Typing("12:00:30", command);
  config.limitSeconds = 15;  // in the pause after the confirmation
  ASSERT_EQ(RunWatched(config), kSimTimedOut) << ScreenDump();
  ExpectScreen(18, {"        Tarvo Will Execute:", upper + "  At: 12:00:30"},
               {Paint(7, '.') + Paint(21, 'w'), Paint(75, 'w')});
}

// A comma in the time gives "Redo from start" and a new prompt at column 1
// of row 12, which the next line of the sequence then overwrites from
// column 9.
TEST(Confirmation, RedoFromStart) {
  SimConfig config;
  config.keys = Keys(kTimeTick)
                    .line("12,30")
                    .at(kTimeTick + 20)
                    .line("\"12:00:30\"")
                    .at(kCommandTick + 20)
                    .line("dir")
                    .list();
  config.limitSeconds = 14;
  ASSERT_EQ(RunWatched(config), kSimTimedOut) << ScreenDump();
  ExpectScreen(
      9,
      {"     │  Using The HH:MM:SS Time Format: 12,30                          "
       " │",
       "     │                                                                 "
       " │",
       "Redo from start                                                        "
       " │",
       "Using ThNow Enter The Command That You Want To Have                    "
       " │",
       "     │  Peformed At 12:00:30 Just As You Would From Dos                "
       " │"},
      {Paint(5, '.') + Paint(68, 'r'), Paint(5, '.') + Paint(68, 'r'),
       Paint(73, 'r'), Paint(73, 'r'), Paint(5, '.') + Paint(68, 'r')});
}

}  // namespace
}  // namespace tarvo_test
