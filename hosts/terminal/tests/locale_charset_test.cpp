// A command line in the character set a locale names, through iconv.
#include "hosts/terminal/locale_charset.h"

#include <gtest/gtest.h>

#include <string>

#include "hosts/shared/command_line.h"

namespace terminalHost {
namespace {

TEST(CharsetWriter, TheCommandLineInTheLocalesOwnSet) {
  // Named as nl_langinfo(CODESET) names them.
  CharsetWriter latin1("ISO-8859-1");
  CharsetWriter ascii("ANSI_X3.4-1968");
  CharsetWriter eucJp("EUC-JP");
  CharsetWriter unknown("NO-SUCH-CHARSET");
  CharsetWriter none(nullptr);
  ASSERT_TRUE(latin1.known() && ascii.known() && eucJp.known());
  ASSERT_FALSE(unknown.known() || none.known());
  struct Case {
    CharsetWriter& charset;
    std::string cp437;
    std::string want;
  };
  const Case cases[] = {
      // é Ä ß as E9h C4h DFh, not the code page's 82h 8Eh E1h; ─ and Θ are
      // not in Latin-1.
      {latin1, "echo \x82 \x8e\xe1", "echo \xe9 \xc4\xdf"},
      {latin1, "a\xc4\xe9", "a??"},
      // Two and three bytes a character (JIS X 0208 and 0212); ⌐ in neither.
      {eucJp, "caf\x82 \x9c\xa9", "caf\x8f\xab\xb1 \xa1\xf2?"},
      {ascii, "caf\x82 \x01~", "caf? \x01~"},  // below 80h as it is
      {unknown, "caf\x82", "caf?"},
      {none, "caf\x82", "caf?"},
  };
  for (const Case& c : cases) {
    CharsetWriter& charset = c.charset;
    const std::string got = sharedHost::tailToLocale(
        reinterpret_cast<const uint8_t*>(c.cp437.data()), c.cp437.size(),
        [&charset](char32_t codePoint, std::string& out) {
          return charset.write(codePoint, out);
        });
    EXPECT_EQ(got, c.want) << c.cp437;
  }
}

TEST(CharsetWriter, ARefusedCharacterWritesNothing) {
  CharsetWriter latin1("ISO-8859-1");
  std::string out = "x";
  EXPECT_FALSE(latin1.write(0x2500, out));
  EXPECT_FALSE(latin1.write(0x110000, out));  // past Unicode
  EXPECT_EQ(out, "x");
  EXPECT_TRUE(latin1.write(0xE9, out));
  EXPECT_EQ(out, "x\xe9");
}

}  // namespace
}  // namespace terminalHost
