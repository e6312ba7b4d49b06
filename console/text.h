// Texts as the core passes them around: 8-bit code page 437 characters with
// a 16-bit length. No heap: a caller's string is borrowed as a view, and a
// service that hands a text back fills a fixed 255-character value.
#pragma once

#include <stdint.h>

// A caller's string, read only.
struct Text {
  const uint8_t* chars;
  uint16_t length;
};

// A caller's string whose characters a query may overwrite; its length never
// changes.
struct TextField {
  uint8_t* chars;
  uint16_t length;
};

// The longest text an operator can type, and the longest a service returns.
constexpr uint16_t kMaxText = 255;

// A text held by value, at most kMaxText characters.
struct String255 {
  uint16_t length;
  uint8_t chars[kMaxText];
};

inline Text textOf(const String255& s) { return Text{s.chars, s.length}; }

inline Text textOf(const char* s) {
  uint16_t n = 0;
  while (s[n] != 0) ++n;
  return Text{reinterpret_cast<const uint8_t*>(s), n};
}

inline Text textOf(const uint8_t* chars, uint16_t length) {
  return Text{chars, length};
}
