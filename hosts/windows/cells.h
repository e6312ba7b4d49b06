// The PC's cells as the Windows console's: a PC attribute byte is a console
// attribute byte (blue 1, green 2, red 4, intensity 8 in both), and a code
// page 437 character is a UTF-16 one. Free of the console, so that tests
// can call it.
#pragma once

#include <stdint.h>
#include <windows.h>

namespace windowsHost {

// The UTF-16 character that shows a code page 437 byte: box drawing, the
// glyphs of 0-31 and 127, and the rest; 0 and FFh as a space.
wchar_t cp437ToUtf16(uint8_t ch);

// Attribute bit 7 blinks on a PC with blink enabled; the console has no
// blink (its bit 7 is a bright background), so the host draws it: a
// blinking cell shows its character in one half of the period and only
// its background in the other.
constexpr uint8_t kBlinkBit = 0x80;
constexpr bool blinks(uint16_t cell) { return (cell >> 8 & kBlinkBit) != 0; }

// One PC cell as the console shows it. `mono`: monochrome adapter
// attributes (normal, intense, underline, reverse, invisible) in the
// console's greys. `blinkShown`: blinking cells show their character.
CHAR_INFO cellToCharInfo(uint16_t cell, bool mono, bool blinkShown);

// Whether two console cells look the same.
inline bool sameCell(const CHAR_INFO& a, const CHAR_INFO& b) {
  return a.Char.UnicodeChar == b.Char.UnicodeChar &&
         a.Attributes == b.Attributes;
}

// The console's cursor size (percent of the cell, 1..100) for the BIOS
// cursor shape on cells `charHeight` scan lines high.
DWORD cursorPercent(uint16_t cursorShape, uint8_t charHeight);

}  // namespace windowsHost
