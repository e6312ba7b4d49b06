// What a launch asks for, as Linux takes it: the program DOS names, the
// interpreter's arguments from the DOS command tail in the locale's text,
// and the DOS error for what went wrong. No process is touched here
// (launch.cpp starts the command).
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "hosts/shared/command_line.h"

namespace terminalHost {

// The program DOS asks for (COMSPEC, or the DOS default interpreter), as a
// path here: the DOS shell is /bin/sh, anything else is taken as a path.
std::string unixProgram(const char* dosProgram);

// The interpreter's argument vector: the DOS tail (a length byte, the
// characters, a carriage return) "/C line" becomes "-c line"; any other
// tail is one argument, an empty one none. The line is in the locale's
// text, as sharedHost::tailToLocale writes it.
std::vector<std::string> commandArguments(
    const std::string& path, const uint8_t* tail,
    const sharedHost::CharacterWriter& write);

// The DOS error for a program that could not be found or run (errno from
// stat or execve).
uint8_t dosErrorOf(int error);

}  // namespace terminalHost
