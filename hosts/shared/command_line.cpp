/*
 * Compares DOS names and turns a code page 437 line into locale text, byte by byte through the
 * caller's writer.
 */
#include "hosts/shared/command_line.h"

#include "hosts/shared/cp437.h"

namespace sharedHost {

bool sameIgnoringCase(const char* a, const char* b) {
  for (; *a != 0 && *b != 0; ++a, ++b) {
    char x = *a >= 'a' && *a <= 'z' ? static_cast<char>(*a - 32) : *a;
    char y = *b >= 'a' && *b <= 'z' ? static_cast<char>(*b - 32) : *b;
    if (x != y) return false;
  }
  // At least one string has ended here; they match only if both have, so "ab" differs from "abc".
  return *a == *b;
}

bool writeUtf8(char32_t codePoint, std::string& out) {
  const uint32_t cp = codePoint;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    // Two bytes carry 5 + 6 bits: E9h becomes C3h A9h.
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x110000) {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    return false;
  }
  return true;
}

std::string tailToLocale(const uint8_t* chars, size_t length,
                         const CharacterWriter& write) {
  std::string out;
  for (size_t i = 0; i < length; ++i) {
    uint8_t ch = chars[i];
    if (ch == 0) continue;
    // ASCII never reaches the writer; a refused character must leave `out` unchanged, or the '?'
    // would follow a partial sequence.
    if (ch < 0x80 || !write(cp437ToUnicode(ch), out)) {
      out += ch < 0x80 ? static_cast<char>(ch) : '?';
    }
  }
  return out;
}

}  // namespace sharedHost
