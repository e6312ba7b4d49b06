// Start-up and window dressing: the screens the program shows before the
// time entry, the "/43" switch, the memory failures and the two Esc checks.
// A run is stopped at a chosen moment by its virtual-time limit, and the
// screen is read as it was then.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "app/tests/tarvo_fixture.h"
#include "vw/vw_internal.h"

namespace tarvo_test {
namespace {

// What DOS left on the screen, written straight into video memory.
void PutDosScreen() {
  const char* prompt = "C:\\>TARVO";
  for (uint16_t i = 0; prompt[i] != 0; ++i) {
    pcPokeWord(kColourVideoSegment, static_cast<uint16_t>(i * 2),
               static_cast<uint16_t>(0x0700 | static_cast<uint8_t>(prompt[i])));
  }
}

void ExpectBlankRows(int first, int last) {
  for (int row = first; row <= last; ++row) {
    EXPECT_EQ(RowPicture(row), "") << "row " << row;
    EXPECT_EQ(RowColours(row), "") << "colours of row " << row;
  }
}

TEST(StartupScreens, BannerAloneOnABlankScreen) {
  SimConfig config;
  config.limitSeconds = 3;  // inside the banner's five-second pause
  loadProgram(config);
  PutDosScreen();
  ASSERT_EQ(simRun(tarvoStart), kSimTimedOut);
  ExpectScreen(1, BannerPicture(), BannerColours());
  ExpectBlankRows(7, 25);
}

TEST(StartupScreens, InputWindowCoversAllButTheBannersTopTwoRows) {
  SimConfig config;
  // A shift key cuts the banner's pause short and types nothing.
  config.keys = {{9, kKeyShiftOnly}};
  config.limitSeconds = 1;  // inside the input window's one-second pause
  ASSERT_EQ(RunTarvo(config), kSimTimedOut) << ScreenDump();

  const std::string inputFrame = Paint(5, '.') + Paint(68, 'r');
  std::vector<std::string> text = {BannerPicture()[0], BannerPicture()[1],
                                   "     ╒═[ Your Time And Event Input Window "
                                   "]═════════════════════════════╕",
                                   "     │                                     "
                                   "                             │",
                                   "     │      Current Time Is                "
                                   " And Today Is                │"};
  std::vector<std::string> colours = {BannerColours()[0], BannerColours()[1]};
  for (int row = 6; row <= 15; ++row) {
    text.push_back(
        "     │                                                                "
        "  │");
  }
  text.push_back(
      "     "
      "╘══════════════════════════════════════════════════════════════════╛");
  colours.resize(16, inputFrame);
  ExpectScreen(1, text, colours);
  ExpectBlankRows(17, 25);
}

// The rows a standard run shows once the command is confirmed: the input
// window with everything the entry printed into it, the banner's top rows
// above it and the confirmation line below.
TEST(StartupScreens, ConfirmationBelowTheInputWindow) {
  SimConfig config;
  config.keys = Keys(120).line("12:00:30").at(147).line("dir").list();
  config.limitSeconds = 13;  // inside the pause after the confirmation
  ASSERT_EQ(RunTarvo(config), kSimTimedOut) << ScreenDump();

  const std::string inputFrame = Paint(5, '.') + Paint(68, 'r');
  std::vector<std::string> colours = {BannerColours()[0], BannerColours()[1]};
  colours.resize(16, inputFrame);
  colours.push_back("");
  colours.push_back(Paint(7, '.') + Paint(39, 'w'));
  colours.push_back("");
  ExpectScreen(
      1,
      {BannerPicture()[0], BannerPicture()[1],
       "     ╒═[ Your Time And Event Input Window "
       "]═════════════════════════════╕",
       "     │                                                                 "
       " │",
       "     │      Current Time Is ##:##:##        And Today Is 12-20-2026    "
       " │",
       "     │                                                                 "
       " │",
       "     │                                                                 "
       " │",
       "     │  Please Enter The Time For This Event To Start                  "
       " │",
       "     │  Using The HH:MM:SS Time Format: 12:00:30                       "
       " │",
       "     │                                                                 "
       " │",
       "     │                                                                 "
       " │",
       "     │  Now Enter The Command That You Want To Have                    "
       " │",
       "     │  Peformed At 12:00:30 Just As You Would From Dos                "
       " │",
       "     │                                                                 "
       " │",
       "     │  COMMAND: dir                                                   "
       " │",
       "     "
       "╘══════════════════════════════════════════════════════════════════╛",
       "", "        Tarvo Will Execute: DIR  At: 12:00:30", ""},
      colours);
}

// After both collapses only the status lines stand on the blank screen; the
// clock line joins them one timer interval (18 ticks) after the timer starts.
TEST(StartupScreens, StatusLinesThenTheClockLine) {
  SimConfig config;
  // The timer starts at about 16.3 s of this run.
  config.keys = Keys(120).line("12:00:30").at(147).line("dir").list();
  config.limitSeconds = 17;
  ASSERT_EQ(RunTarvo(config), kSimTimedOut) << ScreenDump();
  ExpectBlankRows(1, 10);
  ExpectScreen(11,
               {" Tarvo Started This Event At: 12:00:##", "",
                " Tarvo Executing: DIR  At: 12:00:30"},
               {Paint(38, 'g'), "", Paint(36, 'R')});
  ExpectBlankRows(14, 25);

  config.limitSeconds = 18;
  ASSERT_EQ(RunTarvo(config), kSimTimedOut) << ScreenDump();
  ExpectBlankRows(1, 10);
  ExpectScreen(11,
               {" Tarvo Started This Event At: 12:00:##",
                " Computer's Current Time Now: 12:00:##",
                " Tarvo Executing: DIR  At: 12:00:30"},
               {Paint(38, 'g'), Paint(38, 'm'), Paint(36, 'R')});
  ExpectBlankRows(14, 25);
}

// The adapters the BIOS can report, by name.
SimConfig Adapter(const std::string& name) {
  const std::pair<const char*, sharedHost::AdapterKind> kinds[] = {
      {"VGA", sharedHost::AdapterKind::kVga},
      {"EGA", sharedHost::AdapterKind::kEga},
      {"MCGA", sharedHost::AdapterKind::kMcga},
      {"CGA", sharedHost::AdapterKind::kCga},
      {"MDA", sharedHost::AdapterKind::kMda},
      {"Hercules", sharedHost::AdapterKind::kHercules},
  };
  for (const auto& [adapterName, kind] : kinds) {
    if (name == adapterName) return SimConfig(kind);
  }
  ADD_FAILURE() << "no adapter " << name;
  return SimConfig();
}

TEST(StartupScreens, TallScreenSwitch) {
  struct Case {
    const char* adapter;
    const char* tail;
    int rows;
  };
  const Case cases[] = {
      {"VGA", "/43", 43},       {"EGA", "/43", 43},      {"VGA", "", 25},
      {"VGA", "/430", 43},      {"VGA", "x/43", 43},     {"VGA", "/4 3", 25},
      {"VGA", "a b /43 c", 43}, {"CGA", "/43", 25},      {"MCGA", "/43", 25},
      {"MDA", "/43", 25},       {"Hercules", "/43", 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.adapter << " \"" << c.tail << "\"");
    SimConfig config = Adapter(c.adapter);
    config.tail = c.tail;
    config.limitSeconds = 3;
    ASSERT_EQ(RunTarvo(config), kSimTimedOut) << ScreenDump();
    EXPECT_EQ(pcScreen().rows, c.rows);
    const bool switched =
        std::find(simLog().modeSets.begin(), simLog().modeSets.end(), 43) !=
        simLog().modeSets.end();
    EXPECT_EQ(switched, c.rows == 43);
    EXPECT_EQ(vwInternal::vw.windows[0].rows, c.rows)
        << "the window system's screen";
    // The banner keeps its place at the top whatever the height.
    for (int row = 1; row <= 6; ++row) {
      EXPECT_EQ(RowPicture(row), BannerPicture()[static_cast<size_t>(row - 1)]);
    }
    for (int row = 7; row <= c.rows; ++row) EXPECT_EQ(RowPicture(row), "");
  }
}

// On 43 rows the rest of the run keeps the 25-row places, and the end puts
// the start-up mode back.
TEST(StartupScreens, TallScreenRunEndsOnTheStartupMode) {
  SimConfig config;
  config.tail = "/43";
  config.keys = Keys(120)
                    .line("12:00:30")
                    .at(147)
                    .line("dir")
                    .at(400)
                    .press(kKeyEsc)
                    .list();
  ASSERT_EQ(RunTarvo(config), 0) << ScreenDump();
  ASSERT_EQ(simLog().modeSets.size(), 2u);
  EXPECT_EQ(simLog().modeSets[0], 43);
  EXPECT_EQ(simLog().modeSets[1], 25);
  EXPECT_TRUE(simLog().launches.empty());
}

// Memory for the window system, the banner and the input window runs out in
// turn as the free memory shrinks.
TEST(StartupFailures, NotEnoughMemory) {
  struct Case {
    uint16_t freeParagraphs;
    const char* message;
    int messageRow;  // the console's cursor: where DOS left it
    bool bannerShown;
    bool windowSystemUp;  // the banner's failure shuts it down, the others not
  };
  const Case cases[] = {
      {0, "Error: insufficient memory", 4, false, false},
      {250, "Error: insufficient memory", 4, false, false},
      {570, "Not Enough Memory", 4, false, false},
      {730, "Not Enough Memory", 4, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.freeParagraphs);
    SimConfig config;
    config.freeParagraphs = c.freeParagraphs;
    config.cursorRow = 3;
    config.cursorCol = 0;
    loadProgram(config);
    PutDosScreen();
    ASSERT_EQ(simRun(tarvoStart), 0);
    EXPECT_EQ(RowPicture(c.messageRow).substr(0, std::string(c.message).size()),
              c.message);
    EXPECT_EQ(simAttr(c.messageRow, 1), 0x07);
    EXPECT_EQ(vwInternal::vw.inUse[0] != 0, c.windowSystemUp);
    if (c.bannerShown) {
      // Printed over the banner, which the program leaves standing.
      EXPECT_EQ(RowPicture(1), BannerPicture()[0]);
      EXPECT_EQ(RowPicture(3), BannerPicture()[2]);
    } else {
      EXPECT_EQ(RowPicture(1), "C:\\>TARVO") << "nothing drawn";
    }
    EXPECT_TRUE(simLog().launches.empty());
  }
}

TEST(StartupFailures, WindowSystemFailureOnTheTallScreen) {
  SimConfig config;
  config.tail = "/43";
  config.freeParagraphs = 0;
  ASSERT_EQ(RunTarvo(config), 0);
  // Printed on the cleared 43-row screen, then cleared by the mode set back.
  EXPECT_EQ(simLog().modeSets, (std::vector<uint8_t>{43, 25}));
}

TEST(StartupEsc, TypedAheadEndsBeforeAnyWindow) {
  SimConfig config;
  config.keys = {{0, kKeyEsc}};
  loadProgram(config);
  PutDosScreen();
  ASSERT_EQ(simRun(tarvoStart), 0);
  EXPECT_EQ(RowPicture(1), "C:\\>TARVO");
  ExpectBlankRows(2, 25);
  EXPECT_TRUE(simLog().launches.empty());
}

TEST(StartupEsc, EscDuringTheBannerPauseEndsAtOnce) {
  SimConfig config;
  config.keys = {{30, kKeyEsc}};
  ASSERT_EQ(RunTarvo(config), 0);
  EXPECT_LT(simTicks(), 40u) << "ended long before the pause would have";
  ExpectScreen(1, BannerPicture(), BannerColours());
  ExpectBlankRows(7, 25);
}

// More keys typed ahead than the BIOS buffer holds (15), while the banner
// grows: those it cannot take yet wait in the host through the banner's
// pause, which halts until its next news rather than offering them again
// at every look.
TEST(StartupTypedAhead, KeysBeyondTheBiosBufferLetTheBannerPauseHalt) {
  SimConfig quiet;
  quiet.showMicroseconds = 14286;  // the banner grows as on a terminal
  quiet.limitSeconds = 5;          // within the banner's pause
  ASSERT_EQ(RunTarvo(quiet), kSimTimedOut);
  const int quietHalts = simLog().halts;

  SimConfig typed = quiet;
  for (char c : std::string("0123456789abcdefghijklmnopqrs")) {
    typed.keys.push_back({1, static_cast<uint8_t>(c)});  // pasted at once
  }
  ASSERT_EQ(RunTarvo(typed), kSimTimedOut);
  ExpectScreen(1, BannerPicture(), BannerColours());
  // As many halts as without the keys, not one for every look.
  EXPECT_LE(simLog().halts, quietHalts + 5);
}

// Another key cuts the pause short and is dropped; keys typed after it reach
// the time entry.
TEST(StartupEsc, OtherKeyOnlyCutsThePause) {
  SimConfig config;
  config.keys = Keys(30).type("x12").list();
  config.limitSeconds = 3;  // the banner's pause alone would last past this
  ASSERT_EQ(RunTarvo(config), kSimTimedOut);
  EXPECT_NE(RowPicture(3).find("[ Your Time And Event Input Window ]"),
            std::string::npos);
  EXPECT_EQ(RowPicture(9),
            "     │  Using The HH:MM:SS Time Format: 12                        "
            "      │");
}

}  // namespace
}  // namespace tarvo_test
