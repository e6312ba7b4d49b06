#include "hosts/shared/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace sharedHost {
namespace {

// Decodes one UTF-8 sequence; returns -1 unless `text` is exactly one
// well-formed code point.
long decodeOne(const std::string& text) {
  if (text.empty()) return -1;
  // The cast matters where char is signed: a lead byte such as C3h would otherwise be negative,
  // pass the test for below 80h and be taken for ASCII.
  const auto byte = [&](size_t i) {
    return static_cast<unsigned char>(text[i]);
  };
  size_t length = 0;
  long cp = 0;
  if (byte(0) < 0x80) {
    length = 1;
    cp = byte(0);
  } else if ((byte(0) & 0xE0) == 0xC0) {
    length = 2;
    cp = byte(0) & 0x1F;
  } else if ((byte(0) & 0xF0) == 0xE0) {
    length = 3;
    cp = byte(0) & 0x0F;
  } else {
    // A stray continuation byte ends here, and so does the lead byte of a four-byte sequence: the
    // decoder covers code points up to FFFFh only.
    return -1;
  }
  if (text.size() != length) return -1;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return -1;
    // Each continuation byte adds six bits. For ─ (E2h 94h 80h) cp goes from 2 to 94h, then to
    // 2500h.
    cp = (cp << 6) | (byte(i) & 0x3F);
  }
  return cp;
}

TEST(Cp437ToUtf8, GlyphsOfKnownBytes) {
  struct Case {
    uint8_t byte;
    const char* utf8;
  };
  const Case cases[] = {
      {0x00, " "}, {0x01, "☺"}, {0x02, "☻"}, {0x03, "♥"}, {0x07, "•"},
      {0x08, "◘"}, {0x09, "○"}, {0x0A, "◙"}, {0x0D, "♪"}, {0x0F, "☼"},
      {0x10, "►"}, {0x13, "‼"}, {0x14, "¶"}, {0x15, "§"}, {0x1A, "→"},
      {0x1B, "←"}, {0x1C, "∟"}, {0x1F, "▼"}, {0x20, " "}, {0x41, "A"},
      {0x7E, "~"}, {0x7F, "⌂"}, {0x80, "Ç"}, {0x81, "ü"}, {0x9B, "¢"},
      {0x9E, "₧"}, {0x9F, "ƒ"}, {0xA9, "⌐"}, {0xB0, "░"}, {0xB3, "│"},
      {0xBA, "║"}, {0xBB, "╗"}, {0xBF, "┐"}, {0xC0, "└"}, {0xC4, "─"},
      {0xC5, "┼"}, {0xC9, "╔"}, {0xCD, "═"}, {0xCE, "╬"}, {0xD9, "┘"},
      {0xDA, "┌"}, {0xDB, "█"}, {0xDF, "▀"}, {0xE1, "ß"}, {0xE3, "π"},
      {0xEC, "∞"}, {0xF1, "±"}, {0xF8, "°"}, {0xFB, "√"}, {0xFE, "■"},
      {0xFF, " "},
  };
  for (const Case& c : cases) {
    // Compares the text, not the pointers. The byte is printed through int because a uint8_t would
    // go out as a character.
    EXPECT_STREQ(cp437ToUtf8(c.byte), c.utf8) << "byte " << int(c.byte);
  }
}

TEST(Cp437ToUtf8, EveryByteIsOnePrintableCodePoint) {
  std::set<long> seen;
  for (int b = 0; b < 256; ++b) {
    const long cp = decodeOne(cp437ToUtf8(static_cast<uint8_t>(b)));
    ASSERT_GE(cp, 0) << "byte " << b;
    EXPECT_FALSE(cp < 0x20 || (cp >= 0x7F && cp < 0xA0))
        << "control for byte " << b;
    // The set drops duplicates, so 254 entries from 254 bytes prove that no two of them share a
    // glyph. 20h stays in and stands for the space.
    if (b != 0x00 && b != 0xFF) seen.insert(cp);
  }
  // 00h, 20h and FFh all show a space; every other byte its own character.
  EXPECT_EQ(seen.size(), 254u);
}

TEST(Cp437ToAscii, PrintableAsciiIsItself) {
  for (int b = 0x20; b < 0x7F; ++b) {
    EXPECT_EQ(cp437ToAscii(static_cast<uint8_t>(b)), static_cast<char>(b));
  }
}

TEST(Cp437ToAscii, EveryByteIsPrintableAscii) {
  for (int b = 0; b < 256; ++b) {
    const char ch = cp437ToAscii(static_cast<uint8_t>(b));
    EXPECT_TRUE(ch >= 0x20 && ch < 0x7F) << "byte " << b;
  }
}

TEST(Cp437ToAscii, BoxDrawingKeepsItsShape) {
  struct Case {
    uint8_t byte;
    char ascii;
  };
  // Single and double lines stay apart when horizontal ('-' and '=') but not when vertical;
  // corners and junctions all become '+'.
  const Case cases[] = {
      {0xB3, '|'}, {0xBA, '|'}, {0xC4, '-'}, {0xCD, '='}, {0xDA, '+'},
      {0xBF, '+'}, {0xC0, '+'}, {0xD9, '+'}, {0xC9, '+'}, {0xBB, '+'},
      {0xC8, '+'}, {0xBC, '+'}, {0xC5, '+'}, {0xCE, '+'}, {0xB4, '+'},
      {0xC3, '+'}, {0xDB, '#'}, {0xB1, '#'}, {0x82, 'e'}, {0x00, ' '},
      {0xFF, ' '}, {0x10, '>'}, {0x11, '<'}, {0x18, '^'}, {0x19, 'v'},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cp437ToAscii(c.byte), c.ascii) << "byte " << int(c.byte);
  }
}

TEST(UnicodeToCp437, UpperHalfRoundTrips) {
  // Stops before FFh, whose glyph is a space: the way back could not tell it from 20h.
  for (int b = 0x80; b < 0xFF; ++b) {
    const long cp = decodeOne(cp437ToUtf8(static_cast<uint8_t>(b)));
    EXPECT_EQ(unicodeToCp437(static_cast<char32_t>(cp)), b) << "byte " << b;
  }
}

TEST(UnicodeToCp437, SpecialCases) {
  struct Case {
    char32_t codePoint;
    int byte;
  };
  // Below 80h a code point is its own byte, controls included. Above, the number is no guide: ß
  // (DFh) is byte E1h, and U+00FE has no byte although FEh is one.
  const Case cases[] = {
      {U'A', 0x41},
      {U'\r', 0x0D},
      {U'\x1b', 0x1B},
      {0x7F, 0x7F},
      {0x00DF, 0xE1},
      {0x00B5, 0xE6},
      {0x03A9, 0xEA},
      {0x03A3, 0xE4},
      // Look-alikes come back as something else: no byte.
      {0x00A0, -1},
      {0x03B2, -1},
      {0x03BC, -1},
      {0x2126, -1},
      {0x2211, -1},
      {0x20AC, -1},
      // The pictures of the control codes would type as controls.
      {0x263A, -1},
      {0x266A, -1},
      {0x2190, -1},
      {0x2302, -1},
      {0x4E00, -1},
      {0x1F600, -1},
      {0x00FE, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(unicodeToCp437(c.codePoint), c.byte)
        << "U+" << std::hex << static_cast<unsigned long>(c.codePoint);
  }
}

}  // namespace
}  // namespace sharedHost
