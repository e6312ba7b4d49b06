// The command line for the interpreter, as every host writes it.
#include "hosts/shared/command_line.h"

#include <gtest/gtest.h>

#include <string>

namespace sharedHost {
namespace {

// A locale with the characters of Latin-1 alone, each one byte: enough to
// tell the locale's own bytes from the code page's.
bool writeLatin1(char32_t codePoint, std::string& out) {
  if (codePoint > 0xFF) return false;
  out += static_cast<char>(codePoint);
  return true;
}

TEST(TailToLocale, CodePage437ToTheLocale) {
  struct Case {
    std::string cp437;
    CharacterWriter write;
    std::string want;
  };
  const Case cases[] = {
      {"echo \x82t\xe9", writeUtf8, "echo \xc3\xa9t\xce\x98"},  // é, Θ
      {"a\xc4\xc4"
       "b",
       writeUtf8,
       "a\xe2\x94\x80\xe2\x94\x80"
       "b"},                                      // ─
      {std::string("a\0b", 3), writeUtf8, "ab"},  // NUL would end it
      {"plain", writeUtf8, "plain"},
      // é Ä ß in the locale's own bytes, not the code page's 82h 8Eh E1h;
      // ─ and Θ are not in it and go as '?'; below 80h as it is.
      {"echo \x82 \x8e\xe1", writeLatin1, "echo \xe9 \xc4\xdf"},
      {"a\xc4\xe9 \x01~", writeLatin1, "a?? \x01~"},
      {std::string("a\0b", 3), writeLatin1, "ab"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tailToLocale(reinterpret_cast<const uint8_t*>(c.cp437.data()),
                           c.cp437.size(), c.write),
              c.want)
        << c.cp437;
  }
}

TEST(WriteUtf8, EveryLength) {
  struct Case {
    char32_t codePoint;
    std::string want;
  };
  const Case cases[] = {
      {U'A', "A"},
      {0x7F, "\x7f"},
      {0x80, "\xc2\x80"},
      {0x7FF, "\xdf\xbf"},
      {0x800, "\xe0\xa0\x80"},
      {0xFFFD, "\xef\xbf\xbd"},
      {0x10000, "\xf0\x90\x80\x80"},
      {0x10FFFF, "\xf4\x8f\xbf\xbf"},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_TRUE(writeUtf8(c.codePoint, out));
    EXPECT_EQ(out, c.want) << static_cast<uint32_t>(c.codePoint);
  }
  std::string out = "x";
  EXPECT_FALSE(writeUtf8(0x110000, out));  // past Unicode: nothing written
  EXPECT_EQ(out, "x");
}

TEST(SameIgnoringCase, AsciiLettersOnly) {
  EXPECT_TRUE(sameIgnoringCase("abc", "ABC"));
  EXPECT_TRUE(sameIgnoringCase("", ""));
  EXPECT_FALSE(sameIgnoringCase("abc", "ab"));
  EXPECT_FALSE(sameIgnoringCase("ab", "abc"));
  EXPECT_FALSE(sameIgnoringCase("[", "{"));  // 5Bh is not 7Bh folded
  EXPECT_FALSE(sameIgnoringCase("\xe9", "\xc9"));
}

}  // namespace
}  // namespace sharedHost
