// What a launch asks for, as Linux takes it.
#include "hosts/pc/command_line.h"

#include <errno.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/machine.h"

namespace hostPc {
namespace {

// A DOS command tail: a length byte, the characters, a carriage return.
std::vector<uint8_t> dosTail(const std::string& line) {
  const std::string bytes = static_cast<char>(line.size()) + line + '\r';
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

TEST(CommandArguments, SlashCBecomesDashC) {
  struct Case {
    std::string line;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"/C echo hi", {"/bin/sh", "-c", "echo hi"}},
      {"/c date +%s", {"/bin/sh", "-c", "date +%s"}},
      {"/C ", {"/bin/sh", "-c", ""}},
      {"/C", {"/bin/sh", "/C"}},  // no blank after it: one argument
      {"/Cecho", {"/bin/sh", "/Cecho"}},
      {"/K dir", {"/bin/sh", "/K dir"}},
      {" /C x", {"/bin/sh", " /C x"}},  // only at the start
      {"script.sh", {"/bin/sh", "script.sh"}},
      {"", {"/bin/sh"}},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> tail = dosTail(c.line);
    EXPECT_EQ(commandArguments("/bin/sh", tail.data(), writeUtf8), c.args)
        << c.line;
  }
}

TEST(CommandArguments, LengthByteBoundsTheLine) {
  // The length says 5: the rest (and the carriage return) is not the line.
  std::vector<uint8_t> tail = dosTail("/C ab and more");
  tail[0] = 5;
  EXPECT_EQ(commandArguments("sh", tail.data(), writeUtf8),
            (std::vector<std::string>{"sh", "-c", "ab"}));
  // A length past the tail's capacity is cut to it.
  std::vector<uint8_t> full(1 + 255 + 1, 'x');
  full[0] = 255;
  const std::vector<std::string> args =
      commandArguments("sh", full.data(), writeUtf8);
  ASSERT_EQ(args.size(), 2u);
  EXPECT_EQ(args[1].size(), kMaxTail);
}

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

TEST(UnixProgram, TheDosShellIsBinSh) {
  struct Case {
    const char* dos;
    const char* unix;
  };
  const Case cases[] = {
      {"\\COMMAND.COM", "/bin/sh"},
      {"\\command.com", "/bin/sh"},
      {"\\Command.Com", "/bin/sh"},
      {"COMMAND.COM", "COMMAND.COM"},
      {"\\COMMAND.COM ", "\\COMMAND.COM "},
      {"/bin/bash", "/bin/bash"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(unixProgram(c.dos), c.unix) << c.dos;
}

TEST(SameIgnoringCase, AsciiLettersOnly) {
  EXPECT_TRUE(sameIgnoringCase("abc", "ABC"));
  EXPECT_TRUE(sameIgnoringCase("", ""));
  EXPECT_FALSE(sameIgnoringCase("abc", "ab"));
  EXPECT_FALSE(sameIgnoringCase("ab", "abc"));
  EXPECT_FALSE(sameIgnoringCase("[", "{"));  // 5Bh is not 7Bh folded
  EXPECT_FALSE(sameIgnoringCase("\xe9", "\xc9"));
}

TEST(DosErrorOf, NotFoundOrDenied) {
  struct Case {
    int error;
    uint8_t dos;
  };
  const Case cases[] = {
      {ENOENT, kDosFileNotFound}, {ENOTDIR, kDosFileNotFound},
      {EACCES, kDosAccessDenied}, {ENOEXEC, kDosAccessDenied},
      {ELOOP, kDosAccessDenied},  {EISDIR, kDosAccessDenied},
  };
  for (const Case& c : cases) EXPECT_EQ(dosErrorOf(c.error), c.dos) << c.error;
}

}  // namespace
}  // namespace hostPc
