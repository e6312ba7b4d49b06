// The command line for the interpreter as every host writes it: DOS names
// compared without case, and the DOS command tail as Unicode text in the
// character set a host's shell reads. No process is touched here.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <functional>
#include <string>

namespace sharedHost {

// ASCII letters compared without case; nothing else is folded.
bool sameIgnoringCase(const char* a, const char* b);

// Writes one character (a code point of 80h or above) in the locale's
// character set at the end of `out`; false, with nothing written, when the
// set has no such character.
using CharacterWriter =
    std::function<bool(char32_t codePoint, std::string& out)>;

// The writer of a UTF-8 locale: it has every Unicode character.
bool writeUtf8(char32_t codePoint, std::string& out);

// The typed line is code page 437; the shell reads the locale's text. Bytes
// below 80h are ASCII and go as they are; the others go as the characters
// they show, written by `write`. One the locale has not (the keyboard lets
// none be typed) becomes '?'. NUL bytes are dropped: they would cut the
// argument short.
std::string tailToLocale(const uint8_t* chars, size_t length,
                         const CharacterWriter& write);

}  // namespace sharedHost
