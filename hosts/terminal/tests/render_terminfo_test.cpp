// The capability table read from the system's terminfo database, as the
// program reads it. Entries from Debian's ncurses-base; a machine without
// them skips.
#include <gtest/gtest.h>

#include <string>

#include "hosts/terminal/capabilities.h"
#include "hosts/terminal/test_support/terminal_caps_fixture.h"

namespace terminalHost {

namespace {

TEST(CapsFromTerminfo, Xterm256) {
  TerminfoValues values;
  if (!readTerminfoEntry("xterm-256color", values))
    GTEST_SKIP() << "no xterm-256color entry";
  const TerminalCaps caps = capsFrom(values, true);
  ASSERT_TRUE(caps.moveTo);
  EXPECT_EQ(caps.moveTo(0, 0), "\x1b[1;1H");
  EXPECT_EQ(caps.moveTo(24, 79), "\x1b[25;80H");
  ASSERT_TRUE(caps.setForeground);
  ASSERT_TRUE(caps.setBackground);
  EXPECT_EQ(caps.setForeground(1), "\x1b[31m");
  EXPECT_EQ(caps.setForeground(12), "\x1b[94m");
  EXPECT_EQ(caps.setBackground(4), "\x1b[44m");
  EXPECT_EQ(caps.colours, 256);
  EXPECT_FALSE(caps.resetAttributes.empty());
  EXPECT_FALSE(caps.hideCursor.empty());
  EXPECT_FALSE(caps.showCursor.empty());
  ASSERT_TRUE(caps.cursorStyle);
  EXPECT_EQ(caps.cursorStyle(3), "\x1b[3 q");
  EXPECT_FALSE(caps.lastCellScrolls);
  EXPECT_TRUE(caps.backColourErase);
  EXPECT_TRUE(caps.utf8);
}

// The host's own capabilities come from the same read: the bell, the
// cursor query, the size and the keys.
TEST(CapsFromTerminfo, HostCapabilitiesOfXterm256) {
  TerminfoValues values;
  if (!readTerminfoEntry("xterm-256color", values))
    GTEST_SKIP() << "no xterm-256color entry";
  EXPECT_EQ(values.string(Cap::kBell), "\x07");
  EXPECT_EQ(values.string(Cap::kCursorQuery), "\x1b[6n");
  EXPECT_EQ(values.number(Cap::kColours), 256);
  EXPECT_GT(values.number(Cap::kColumns), 0);
  EXPECT_GT(values.number(Cap::kLines), 0);
  EXPECT_TRUE(values.flag(Cap::kAutoMargin));
  EXPECT_TRUE(values.flag(Cap::kEatNewline));
  struct Key {
    const char* name;
    const char* bytes;
  };
  const Key keys[] = {{"kcuu1", "\x1bOA"},
                      {"kf1", "\x1bOP"},
                      {"kf12", "\x1b[24~"},
                      {"kDC", "\x1b[3;2~"},
                      {"kLFT5", "\x1b[1;5D"}};
  for (const Key& key : keys) {
    bool found = false;
    for (int row = kFirstKeyRow; row < kCapabilityCount; ++row) {
      if (std::string(kCapabilities[row].name) != key.name) continue;
      EXPECT_EQ(values.stringAt(row), key.bytes) << key.name;
      found = true;
    }
    EXPECT_TRUE(found) << key.name;
  }
}

TEST(CapsFromTerminfo, PaddingIsDropped) {
  TerminfoValues values;
  if (!readTerminfoEntry("vt100", values)) GTEST_SKIP() << "no vt100 entry";
  // The table keeps terminfo's strings as they are ...
  EXPECT_NE(values.string(Cap::kMoveTo).find("$<"), std::string::npos);
  const TerminalCaps caps = capsFrom(values, false);
  ASSERT_TRUE(caps.moveTo);
  // ... and the renderer gets vt100's cup without its "$<5>" delay meant
  // for tputs.
  EXPECT_EQ(caps.moveTo(2, 3), "\x1b[3;4H");
  EXPECT_EQ(caps.bold.find('$'), std::string::npos);
  // No colours: the renderer falls back to monochrome attributes.
  EXPECT_LT(caps.colours, 8);
  EXPECT_FALSE(caps.utf8);
}

}  // namespace

}  // namespace terminalHost
