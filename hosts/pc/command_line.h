// What a launch asks for, as Linux takes it: the program DOS names, the
// interpreter's arguments from the DOS command tail in the locale's text,
// and the DOS error for what went wrong. No process is touched here
// (the terminal host's launch.cpp starts the command).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

namespace hostPc {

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

// The program DOS asks for (COMSPEC, or the DOS default interpreter), as a
// path here: the DOS shell is /bin/sh, anything else is taken as a path.
std::string unixProgram(const char* dosProgram);

// The interpreter's argument vector: the DOS tail (a length byte, the
// characters, a carriage return) "/C line" becomes "-c line"; any other
// tail is one argument, an empty one none. The line is in the locale's
// text, as tailToLocale writes it.
std::vector<std::string> commandArguments(const std::string& path,
                                          const uint8_t* tail,
                                          const CharacterWriter& write);

// The DOS error for a program that could not be found or run (errno from
// stat or execve).
uint8_t dosErrorOf(int error);

}  // namespace hostPc
