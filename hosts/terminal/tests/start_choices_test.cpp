// What start-up decides from what it finds.
#include "hosts/terminal/start_choices.h"

#include <gtest/gtest.h>

namespace terminalHost {
namespace {

TEST(StartChoices, ColoursUnlessNoColour) {
  struct Case {
    int colours;
    const char* noColour;
    bool shows;
  };
  const Case cases[] = {
      {256, nullptr, true}, {8, nullptr, true},   {8, "", true},
      {8, "1", false},      {256, "0", false},    {2, nullptr, false},
      {-1, nullptr, false}, {-2, nullptr, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(showsColour(c.colours, c.noColour), c.shows)
        << c.colours << " " << (c.noColour == nullptr ? "unset" : c.noColour);
  }
}

TEST(StartChoices, ThePalette) {
  struct Case {
    int colours;
    bool directColour;  // terminfo's RGB or Tc
    const char* colourTerm;
    bool keep;  // --palette=terminal
    Palette palette;
  };
  const Case cases[] = {
      {256, false, nullptr, false, Palette::kCube},
      {256, true, nullptr, false, Palette::kDirect},
      {8, true, nullptr, false, Palette::kDirect},
      {16, false, nullptr, false, Palette::kTerminal},
      {8, false, nullptr, false, Palette::kTerminal},
      {88, false, nullptr, false, Palette::kTerminal},
      {256, false, "truecolor", false, Palette::kDirect},
      {8, false, "24bit", false, Palette::kDirect},
      {256, false, "yes", false, Palette::kCube},
      {256, false, "", false, Palette::kCube},
      {256, true, "truecolor", true, Palette::kTerminal},
      {256, false, nullptr, true, Palette::kTerminal},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(paletteFor(c.colours, c.directColour, c.colourTerm, c.keep),
              c.palette)
        << c.colours << " " << c.directColour << " "
        << (c.colourTerm == nullptr ? "unset" : c.colourTerm) << " " << c.keep;
  }
}

TEST(StartChoices, Utf8Codesets) {
  EXPECT_TRUE(codesetIsUtf8("UTF-8"));
  EXPECT_TRUE(codesetIsUtf8("utf8"));
  EXPECT_FALSE(codesetIsUtf8("ANSI_X3.4-1968"));
  EXPECT_FALSE(codesetIsUtf8("ISO-8859-1"));
  EXPECT_FALSE(codesetIsUtf8(""));
  EXPECT_FALSE(codesetIsUtf8(nullptr));
}

TEST(StartChoices, TheAdapterTheTerminalCanShow) {
  struct Case {
    bool colour;
    int rows;
    hostPc::AdapterKind adapter;
  };
  const Case cases[] = {
      {true, 25, hostPc::AdapterKind::kMcga},
      {true, 42, hostPc::AdapterKind::kMcga},
      {true, 43, hostPc::AdapterKind::kVga},
      {true, 60, hostPc::AdapterKind::kVga},
      {false, 25, hostPc::AdapterKind::kMda},
      {false, 60, hostPc::AdapterKind::kMda},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(adapterForTerminal(c.colour, c.rows), c.adapter)
        << c.colour << " " << c.rows;
  }
}

TEST(StartChoices, RawModeKeepsOutputProcessing) {
  struct termios found = {};
  found.c_iflag = ICRNL | IXON | IXOFF | BRKINT | ISTRIP | INPCK | IUTF8;
  found.c_oflag = OPOST | ONLCR;
  found.c_cflag = CREAD | CS7;
  found.c_lflag = ECHO | ICANON | ISIG | IEXTEN | ECHOE;
  found.c_cc[VMIN] = 1;
  found.c_cc[VTIME] = 5;
  found.c_cc[VINTR] = 3;
  const struct termios raw = rawModeOf(found);
  // Keys arrive as typed: Ctrl+C, Ctrl+Z, Ctrl+S and Enter are bytes.
  EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
  EXPECT_EQ(raw.c_iflag & (ICRNL | IXON | IXOFF | BRKINT | ISTRIP | INPCK), 0u);
  EXPECT_EQ(raw.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  // A launched command's output still gets its line ends.
  EXPECT_EQ(raw.c_oflag, found.c_oflag);
  // Reads never block.
  EXPECT_EQ(raw.c_cc[VMIN], 0);
  EXPECT_EQ(raw.c_cc[VTIME], 0);
  // The rest stays as found.
  EXPECT_NE(raw.c_iflag & IUTF8, 0u);
  EXPECT_NE(raw.c_lflag & ECHOE, 0u);
  EXPECT_NE(raw.c_cflag & CREAD, 0u);
  EXPECT_EQ(raw.c_cc[VINTR], 3);
}

}  // namespace
}  // namespace terminalHost
