// PC cells as the console's CHAR_INFO.
#include "hosts/windows/cells.h"

#include <gtest/gtest.h>

#include "machine/machine.h"

namespace windowsHost {
namespace {

// Packs a cell as video memory holds it, attribute in the high byte and character in the low one:
// cellOf(0x1F, 'A') is 0x1F41.
uint16_t cellOf(uint8_t attribute, uint8_t ch) {
  return static_cast<uint16_t>(attribute << 8 | ch);
}

struct CellCase {
  const char* what;
  uint16_t cell;
  bool mono;
  bool blinkShown;
  wchar_t ch;
  WORD attributes;
};

// In colour, bit 7 of the attribute means blink and never reaches the console: 0xC7 comes out as
// 0x47, and the hidden half of the period swaps only the character for a blank. In mono the
// attribute is translated instead: 0x01 becomes normal 0x07 with an underscore, and 0x00 is blank
// even in the shown half.
TEST(WindowsCells, ThePcAttributeIsTheConsoles) {
  const CellCase cases[] = {
      {"bright white on blue", cellOf(0x1F, 'A'), false, true, L'A', 0x1F},
      {"light grey on black", kBlankCell, false, true, L' ', 0x07},
      {"yellow on red", cellOf(0x4E, 'x'), false, true, L'x', 0x4E},
      {"blinking green, shown", cellOf(0x82, 'T'), false, true, L'T', 0x02},
      {"blinking green, hidden", cellOf(0x82, 'T'), false, false, L' ', 0x02},
      {"blinking on a background keeps it", cellOf(0xC7, 'T'), false, false,
       L' ', 0x47},
      {"mono normal", cellOf(0x07, 'a'), true, true, L'a', 0x07},
      {"mono intense", cellOf(0x0F, 'a'), true, true, L'a', 0x0F},
      {"mono reverse", cellOf(0x70, 'a'), true, true, L'a', 0x70},
      {"mono underline", cellOf(0x01, 'a'), true, true, L'a',
       0x07 | COMMON_LVB_UNDERSCORE},
      {"mono invisible", cellOf(0x00, 'a'), true, true, L' ', 0x00},
      {"mono blinking, hidden", cellOf(0x87, 'a'), true, false, L' ', 0x07},
  };
  for (const CellCase& c : cases) {
    const CHAR_INFO info = cellToCharInfo(c.cell, c.mono, c.blinkShown);
    EXPECT_EQ(info.Char.UnicodeChar, c.ch) << c.what;
    EXPECT_EQ(info.Attributes, c.attributes)
        << c.what << ": " << std::hex << info.Attributes;
  }
}

TEST(WindowsCells, CodePage437GlyphsAsUtf16) {
  const struct {
    uint8_t ch;
    wchar_t utf16;
  } glyphs[] = {
      {0x00, L' '},      {0x01, L'\u263A'}, {0x0D, L'\u266A'},
      {0x1B, L'\u2190'}, {'A', L'A'},       {0x7F, L'\u2302'},
      {0x82, L'\u00E9'}, {0xB3, L'\u2502'}, {0xC9, L'\u2554'},
      {0xCD, L'\u2550'}, {0xDB, L'\u2588'}, {0xFF, L' '},
  };
  for (const auto& glyph : glyphs) {
    // The braces print the code as a number; a uint8_t would be streamed as a character.
    EXPECT_EQ(cp437ToUtf16(glyph.ch), glyph.utf16) << int{glyph.ch};
  }
  // Never a control character: the console would act on it.
  for (int ch = 0; ch < 256; ++ch) {
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
    const wchar_t shown = cp437ToUtf16(static_cast<uint8_t>(ch));
    EXPECT_TRUE(shown >= 0x20 && shown != 0x7F) << ch;
  }
}

// The share is rounded down: 2 lines of 16 are 12.5 percent, expected as 12. A start line below
// the end line, and a height of 0, both give the full block, so the height must not be divided by
// unchecked.
TEST(WindowsCells, TheCursorSizeFollowsItsShape) {
  EXPECT_EQ(cursorPercent(kCursor16, 16), 12u);  // lines 14-15 of 16
  EXPECT_EQ(cursorPercent(kCursor8, 8), 25u);    // lines 6-7 of 8
  EXPECT_EQ(cursorPercent(cursorShapeOf(0, 15), 16), 100u);
  EXPECT_EQ(cursorPercent(cursorShapeOf(0, 31), 16), 100u);  // clamped
  EXPECT_EQ(cursorPercent(cursorShapeOf(12, 2), 16), 100u);  // split
  EXPECT_EQ(cursorPercent(cursorShapeOf(7, 7), 0), 100u);    // no height
}

}  // namespace
}  // namespace windowsHost
