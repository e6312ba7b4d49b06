// Code page 437, the PC's character set, to and from what a terminal shows.
#pragma once

#include <stdint.h>

namespace sharedHost {

// UTF-8 for a code page 437 byte: box drawing, the glyphs of 0–31 and 127
// (☺☻♥♦♣♠•◘○◙♂♀♪♫☼ ►◄↕‼¶§▬↨↑↓→←∟↔▲▼ and ⌂), accented letters and the rest.
// Never a raw control byte; 0 and FFh show as a space.
const char* cp437ToUtf8(uint8_t ch);

// The Unicode character a code page 437 byte shows (0 and FFh: a space).
char32_t cp437ToUnicode(uint8_t ch);

// ASCII stand-in for a locale that is not UTF-8: printable ASCII maps to
// itself, box drawing to + - | = #, everything else to a look-alike or '.'.
// Never a control byte.
char cp437ToAscii(uint8_t ch);

// Reverse map for typed input: a Unicode code point to the code page 437
// byte that shows exactly that character, or -1 when there is none. A
// look-alike is none (β is not ß, U+00A0 is not the blank at FFh): what is
// typed must read as what it is. Code points below 80h map to themselves.
int unicodeToCp437(char32_t codePoint);

}  // namespace sharedHost
