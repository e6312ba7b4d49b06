// What a launch asks for, as Linux takes it.
#include "hosts/terminal/command_line.h"

#include <errno.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hosts/terminal/locale_charset.h"
#include "machine/machine.h"

namespace terminalHost {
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

TEST(TailToLocale, CodePage437ToTheLocale) {
  // The character sets a locale may name, as nl_langinfo(CODESET) does.
  CharsetWriter latin1("ISO-8859-1");
  CharsetWriter ascii("ANSI_X3.4-1968");
  CharsetWriter eucJp("EUC-JP");
  CharsetWriter unknown("NO-SUCH-CHARSET");
  ASSERT_TRUE(latin1.known() && ascii.known() && eucJp.known());
  ASSERT_FALSE(unknown.known());
  const auto in = [](CharsetWriter& charset) -> CharacterWriter {
    return [&charset](char32_t codePoint, std::string& out) {
      return charset.write(codePoint, out);
    };
  };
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
      // ─ and Θ are not in Latin-1.
      {"echo \x82 \x8e\xe1", in(latin1), "echo \xe9 \xc4\xdf"},
      {"a\xc4\xe9", in(latin1), "a??"},
      {std::string("a\0b", 3), in(latin1), "ab"},
      // Two and three bytes a character (JIS X 0208 and 0212); ⌐ in neither.
      {"caf\x82 \x9c\xa9", in(eucJp), "caf\x8f\xab\xb1 \xa1\xf2?"},
      {"caf\x82 \x01~", in(ascii), "caf? \x01~"},  // below 80h as it is
      {"caf\x82", in(unknown), "caf?"},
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
}  // namespace terminalHost
