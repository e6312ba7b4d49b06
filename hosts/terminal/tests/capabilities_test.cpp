// The capability table and what the renderer makes of its entries.
#include "hosts/terminal/capabilities.h"

#include <gtest/gtest.h>
#include <string.h>

#include <set>
#include <string>

#include "hosts/terminal/test_support/terminal_caps_fixture.h"

namespace terminalHost {

namespace {

// Keeps the table's layout: the rows from kFirstKeyRow on are keys, and each of them has to be a
// string that leads to a PC key.
TEST(CapabilityTable, EachNameOnceEachKeyKnown) {
  std::set<std::string> names;
  for (int row = 0; row < kCapabilityCount; ++row) {
    const Capability& entry = kCapabilities[row];
    // insert() reports false in `second` when the name is already in the set, which is how a
    // duplicate row shows.
    EXPECT_TRUE(names.insert(entry.name).second) << entry.name << " twice";
    if (row < kFirstKeyRow) continue;
    EXPECT_EQ(entry.type, CapType::kString) << entry.name;
    // A row with modifiers names the plain key and the modifiers apart, so the pair has to
    // translate to a key code; 0 counts as no such key.
    const uint16_t key = entry.modifiers == 0 ? entry.key
                                              : sharedHost::pcKeyWithModifiers(
                                                    entry.key, entry.modifiers);
    EXPECT_NE(key, 0) << entry.name << ": no PC key";
  }
}

// Fresh values answer as terminfo does for something absent: an empty string, -1 for a number,
// false for a flag. capsFrom turns the -1 into 0 colours and leaves the strings with parameters
// false, so callers can test them before use.
TEST(CapabilityTable, AbsentUntilRead) {
  const TerminfoValues values;
  EXPECT_EQ(values.string(Cap::kMoveTo), "");
  EXPECT_EQ(values.number(Cap::kColours), -1);
  EXPECT_FALSE(values.flag(Cap::kAutoMargin));
  const TerminalCaps caps = capsFrom(values, true);
  EXPECT_FALSE(caps.moveTo);
  EXPECT_FALSE(caps.setForeground);
  EXPECT_FALSE(caps.cursorStyle);
  EXPECT_EQ(caps.syncBegin, "");
  EXPECT_EQ(caps.colours, 0);
}

// Delays such as $<5> and $<2/> must be gone from the finished strings, or the terminal would show
// them as text.
TEST(CapsFrom, ParametersPaddingAndSync) {
  TerminfoValues values;
  values.set(Cap::kMoveTo, "\x1b[%i%p1%d;%p2%dH$<5>");
  values.set(Cap::kSetForeground, "\x1b[3%p1%dm");
  values.set(Cap::kCursorStyle, "\x1b[%p1%d q$<2/>");
  values.set(Cap::kBold, "\x1b[1m$<2>");
  // One string serves for both ends of an update. Parameter 1 gives 1 - 1 = 0, which is false and
  // picks "h" for the beginning; parameter 2 gives 1 and picks "l" for the end.
  values.set(Cap::kSync, "\x1b[?2026%?%p1%{1}%-%tl%eh%;");
  const TerminalCaps caps = capsFrom(values, false);
  ASSERT_TRUE(caps.moveTo);
  // %i adds one to both numbers, as callers count rows and columns from 0: 2 and 3 become 3 and 4.
  EXPECT_EQ(caps.moveTo(2, 3), "\x1b[3;4H");
  ASSERT_TRUE(caps.setForeground);
  EXPECT_EQ(caps.setForeground(5), "\x1b[35m");
  ASSERT_TRUE(caps.cursorStyle);
  EXPECT_EQ(caps.cursorStyle(3), "\x1b[3 q");
  EXPECT_EQ(caps.bold, "\x1b[1m");
  EXPECT_EQ(caps.syncBegin, "\x1b[?2026h");
  EXPECT_EQ(caps.syncEnd, "\x1b[?2026l");
  EXPECT_FALSE(caps.utf8);
}

TEST(CapsFrom, NumbersAndFlags) {
  struct Case {
    int colours;
    int autoMargin, eatNewline, backColourErase;  // tigetflag: 1, 0 or -1
    int wantColours;
    bool wantLastCellScrolls, wantBackColourErase;
  };
  // A flag holds only when it is 1, so the -1 of an absent one must not pass for true. The corner
  // scrolls when am is set and xenl is not: 1 with 0 or with -1 scrolls, 1 with 1 does not.
  // Negative colour counts become 0.
  const Case cases[] = {
      {256, 1, 1, 1, 256, false, true},
      {8, 1, 0, 0, 8, true, false},  // am without xenl scrolls at the corner
      {8, 0, 0, 0, 8, false, false},
      {-1, 1, -1, -1, 0, true, false},  // absent
      {-2, 0, 1, 0, 0, false, false},   // not a number
  };
  for (const Case& c : cases) {
    TerminfoValues values;
    values.set(Cap::kColours, c.colours);
    values.set(Cap::kAutoMargin, c.autoMargin);
    values.set(Cap::kEatNewline, c.eatNewline);
    values.set(Cap::kBackColourErase, c.backColourErase);
    const TerminalCaps caps = capsFrom(values, true);
    EXPECT_EQ(caps.colours, c.wantColours) << c.colours;
    EXPECT_EQ(caps.lastCellScrolls, c.wantLastCellScrolls)
        << c.autoMargin << c.eatNewline;
    EXPECT_EQ(caps.backColourErase, c.wantBackColourErase) << c.backColourErase;
  }
}

TEST(CapsFrom, TaggedEntryOffersEveryStringOfTheTable) {
  const TerminalCaps caps = capsFrom(taggedTerminfo(), true);
  ASSERT_TRUE(caps.moveTo && caps.setForeground && caps.setBackground &&
              caps.cursorStyle);
  EXPECT_EQ(caps.moveTo(3, 4), "\x1b<cup3,4>");
  EXPECT_EQ(caps.setBackground(7), "\x1b<setab7>");
  EXPECT_EQ(caps.resetAttributes, "\x1b<sgr0>");
  EXPECT_EQ(caps.syncBegin, "\x1b<Sync1>");
  EXPECT_EQ(caps.syncEnd, "\x1b<Sync2>");
  EXPECT_EQ(caps.clearToEnd, "\x1b<el>");
  EXPECT_EQ(caps.clearToScreenEnd, "\x1b<ed>");
  ASSERT_TRUE(caps.eraseChars && caps.repeat);
  EXPECT_EQ(caps.eraseChars(12), "\x1b<ech12>");
  // The character is three bytes of UTF-8, so it goes in as text where %c stands and not as a
  // single number; the 5 fills the second parameter.
  EXPECT_EQ(caps.repeat("\xe2\x95\x90", 5), "\xe2\x95\x90\x1b<rep5>");
}

// rep's character goes in where %c puts it, whatever its length; an entry
// whose rep has no such place offers none.
TEST(CapsFrom, RepeatAndDirectColour) {
  struct Case {
    const char* rep;
    bool offered;
  };
  // The first entry writes the character once and asks for one fewer repeat, so a count of 7 gives
  // 7 - 1 = 6 in the sequence. The second shows the character as a number through %d, which leaves
  // no place for its bytes.
  const Case cases[] = {{"%p1%c\x1b[%p2%{1}%-%db", true},
                        {"\x1b[%p2%db%p1%d", false},
                        {"", false}};
  for (const Case& c : cases) {
    TerminfoValues values;
    values.set(Cap::kRepeat, c.rep);
    const TerminalCaps caps = capsFrom(values, true);
    EXPECT_EQ(static_cast<bool>(caps.repeat), c.offered) << c.rep;
    if (c.offered) {
      EXPECT_EQ(caps.repeat("\xe2\x95\x90", 7), "\xe2\x95\x90\x1b[6b");
    }
  }
  // Either flag is enough by itself; the check before set() shows that it is the flag that makes
  // the difference.
  for (Cap flag : {Cap::kDirectColour, Cap::kTrueColour}) {
    TerminfoValues values;
    EXPECT_FALSE(capsFrom(values, true).directColour);
    values.set(flag, 1);
    EXPECT_TRUE(capsFrom(values, true).directColour);
  }
}

// setaf takes red, green and blue where the entry says RGB or has 2^24
// colours; Tc promises SGR 38;2 and leaves setaf's palette entries.
TEST(CapsFrom, ColourNumbersAsRedGreenBlue) {
  struct Case {
    Cap flag;  // kColours: no flag
    int colours;
    bool rgb;
  };
  // The flag and the count are tried apart: RGB with only 256 colours is enough, and so is 1 << 24
  // colours without a flag. Tc turns on directColour but not coloursAreRgb, so a caller must not
  // hand setaf a packed colour on the strength of directColour alone.
  const Case cases[] = {{Cap::kDirectColour, 256, true},
                        {Cap::kColours, 1 << 24, true},
                        {Cap::kTrueColour, 256, false},
                        {Cap::kColours, 256, false}};
  for (const Case& c : cases) {
    TerminfoValues values;
    values.set(Cap::kColours, c.colours);
    // kColours stands for no flag here. Setting it to 1 would overwrite the colour count stored
    // just above.
    if (c.flag != Cap::kColours) values.set(c.flag, 1);
    const TerminalCaps caps = capsFrom(values, true);
    EXPECT_EQ(caps.coloursAreRgb, c.rgb) << c.colours;
    EXPECT_EQ(caps.directColour, c.rgb || c.flag == Cap::kTrueColour)
        << c.colours;
  }
}

// Strings that only show their numbers, or choose their text by a number,
// are filled in without tiparm; the rest are tiparm's, kept by their
// numbers. Either way the bytes and the lengths are tiparm's.
TEST(ParamString, FillsInAsTiparmWould) {
  // xterm's and tmux's setaf.
  static constexpr const char* kSetaf =
      "\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m";
  // For a format with one parameter `second` is unused and stays 0. `compiled` is part of the
  // expectation, so a format that moves to or from tiparm fails here even if its bytes stay right.
  struct Case {
    const char* format;
    int parameters;
    bool compiled;
    int first, second;
    const char* want;
  };
  // In the adm3a case a blank is 32, so row 2 becomes 34, a double quote, and column 3 becomes 35,
  // "#". In kSetaf 12 passes the first test, fails none of the second and yields 12 - 8 = 4 after
  // the 9: "\e[94m". In the nested cases a first number of 9 skips the inner condition altogether,
  // and the text after the last %; still follows: "C1".
  const Case cases[] = {
      {"\x1b[%i%p1%d;%p2%dH", 2, true, 4, 9, "\x1b[5;10H"},
      {"\x1b[%i%p1%d;%p2%dH", 2, true, 254, 99, "\x1b[255;100H"},
      // The column first, and offsets added as characters (adm3a).
      {"\x1b[%i%p2%d;%p1%dH", 2, true, 0, 0, "\x1b[1;1H"},
      {"\x1b=%p1%' '%+%c%p2%' '%+%c", 2, true, 2, 3, "\x1b=\"#"},
      {"\x1b[%p1%dX", 1, true, 12, 0, "\x1b[12X"},
      {"%p1%c\x1b[%p2%{1}%-%db", 2, true, 'x', 7, "x\x1b[6b"},
      // Conditions on a number: each branch, on both sides of each bound.
      {kSetaf, 1, true, 7, 0, "\x1b[37m"},
      {kSetaf, 1, true, 8, 0, "\x1b[90m"},
      {kSetaf, 1, true, 12, 0, "\x1b[94m"},
      {kSetaf, 1, true, 15, 0, "\x1b[97m"},
      {kSetaf, 1, true, 16, 0, "\x1b[38;5;16m"},
      {kSetaf, 1, true, 200, 0, "\x1b[38;5;200m"},
      {"%?%p1%{7}%>%t+%e-%;%p1%d", 1, true, 7, 0, "-7"},
      {"%?%p1%{7}%>%t+%e-%;%p1%d", 1, true, 8, 0, "+8"},
      {"%?%p1%{3}%=%tthree%;.", 1, true, 3, 0, "three."},
      {"%?%p1%{3}%=%tthree%;.", 1, true, 4, 0, "."},
      {"%?%p1%tset%eclear%;", 1, true, 0, 0, "clear"},
      {"%?%p1%tset%eclear%;", 1, true, 9, 0, "set"},
      // Nested, and on the second number.
      {"%?%p1%{5}%<%t%?%p2%{1}%>%tA%eB%;%eC%;%p2%d", 2, true, 2, 3, "A3"},
      {"%?%p1%{5}%<%t%?%p2%{1}%>%tA%eB%;%eC%;%p2%d", 2, true, 2, 1, "B1"},
      {"%?%p1%{5}%<%t%?%p2%{1}%>%tA%eB%;%eC%;%p2%d", 2, true, 9, 1, "C1"},
      // Two numbers compared, other operators, widths: tiparm's.
      {"%?%p1%p2%<%tless%;", 2, false, 1, 2, "less"},
      {"%?%p1%!%tnone%;", 1, false, 0, 0, "none"},
      {"\x1b[%p1%03dG", 1, false, 7, 0, "\x1b[007G"},
  };
  for (const Case& c : cases) {
    const ParamString string(c.format, c.parameters);
    EXPECT_EQ(string.compiled(), c.compiled) << c.format;
    EXPECT_EQ(string(c.first, c.second), c.want) << c.format;
    // length() has to agree with the bytes the call produces, for compiled strings and for
    // tiparm's alike.
    EXPECT_EQ(string.length(c.first, c.second), strlen(c.want)) << c.format;
    std::string out = "before";
    // append() must add to what the string already holds; the word in front would be lost if it
    // assigned instead.
    string.append(out, c.first, c.second);
    EXPECT_EQ(out, std::string("before") + c.want) << c.format;
  }
  // A default ParamString tests false, yet calling it is allowed and gives an empty string.
  EXPECT_FALSE(ParamString());
  EXPECT_EQ(ParamString()(1, 2), "");
}

// Only a complete $<...> is a delay, wherever it stands in the string. A lone $ or an unclosed $<
// is ordinary text and stays, and a null pointer gives an empty string.
TEST(WithoutPadding, DropsDelaysOnly) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"\x1b[H$<5>", "\x1b[H"},
      {"$<2*/>\x1b[J", "\x1b[J"},
      {"a$b", "a$b"},
      {"a$<unterminated", "a$<unterminated"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(withoutPadding(c.in), c.out) << c.in;
  EXPECT_EQ(withoutPadding(nullptr), "");
}

}  // namespace

}  // namespace terminalHost
