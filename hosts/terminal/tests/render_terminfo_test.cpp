// The renderer's capabilities as read from the system's terminfo database.
// Entries from Debian's ncurses-base; a machine without them skips.
#include <gtest/gtest.h>

#include <string>

#include "hosts/terminal/render.h"

#include <term.h>  // last: it defines macros with common names

namespace {

// Loads a terminfo entry for one test and frees it afterwards.
class CapsFromTerminfo : public testing::Test {
 protected:
  void TearDown() override {
    if (cur_term != nullptr) del_curterm(cur_term);
  }
  static bool loadEntry(const char* name) {
    int error = 0;
    return setupterm(name, -1, &error) == 0 && error == 1;  // 0 is curses OK
  }
};

TEST_F(CapsFromTerminfo, Xterm256) {
  if (!loadEntry("xterm-256color")) GTEST_SKIP() << "no xterm-256color entry";
  const TerminalCaps caps = capsFromTerminfo(true);
  ASSERT_TRUE(caps.moveTo);
  EXPECT_EQ(caps.moveTo(0, 0), "\x1b[1;1H");
  EXPECT_EQ(caps.moveTo(24, 79), "\x1b[25;80H");
  ASSERT_TRUE(caps.setForeground);
  ASSERT_TRUE(caps.setBackground);
  EXPECT_EQ(caps.setForeground(1), "\x1b[31m");
  EXPECT_EQ(caps.setForeground(12), "\x1b[94m");
  EXPECT_EQ(caps.setBackground(4), "\x1b[44m");
  EXPECT_EQ(caps.colors, 256);
  EXPECT_FALSE(caps.resetAttributes.empty());
  EXPECT_FALSE(caps.hideCursor.empty());
  EXPECT_FALSE(caps.showCursor.empty());
  ASSERT_TRUE(caps.cursorStyle);
  EXPECT_EQ(caps.cursorStyle(3), "\x1b[3 q");
  EXPECT_FALSE(caps.lastCellScrolls);
  EXPECT_TRUE(caps.utf8);
}

TEST_F(CapsFromTerminfo, PaddingIsDropped) {
  if (!loadEntry("vt100")) GTEST_SKIP() << "no vt100 entry";
  const TerminalCaps caps = capsFromTerminfo(false);
  ASSERT_TRUE(caps.moveTo);
  // vt100's cup ends in a "$<5>" delay meant for tputs.
  EXPECT_EQ(caps.moveTo(2, 3), "\x1b[3;4H");
  EXPECT_EQ(caps.bold.find('$'), std::string::npos);
  // No colours: the renderer falls back to monochrome attributes.
  EXPECT_LT(caps.colors, 8);
  EXPECT_FALSE(caps.utf8);
}

}  // namespace
