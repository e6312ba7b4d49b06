// What a launch asks for, as Windows takes it: the interpreter and the DOS
// command tail as one command line for CreateProcessW, the environment as
// the PC reads it, and the DOS errors of what went wrong. No process is
// touched here (launch.cpp starts the command).
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <windows.h>

#include <string>
#include <vector>

namespace windowsHost {

// The DOS errors a launch answers with besides machine.h's.
constexpr uint8_t kDosInvalidFunction = 1;
constexpr uint8_t kDosPathNotFound = 3;

// The longest command line CreateProcessW takes, its NUL not counted.
constexpr size_t kMaxCommandLine = 32766;

// Code page 437 text as UTF-16: ASCII as itself, the rest by its glyph.
// NUL bytes are dropped: they would cut the line short.
std::wstring cp437TextToUtf16(const uint8_t* chars, size_t length);

// UTF-16 as code page 437, '?' for what it has not.
std::string utf16ToCp437(const wchar_t* text, size_t length);

// The command line for the program DOS names (COMSPEC, or DOS's default
// interpreter, which is cmd.exe here) and the DOS tail (a length byte, the
// characters, a carriage return): the program quoted, then the tail as
// typed, so that cmd.exe gets "/C line" as COMMAND.COM would. False when
// the line is longer than Windows allows.
bool commandLineFor(const char* dosProgram, const uint8_t* tail,
                    std::wstring& line);

// The DOS error for a Win32 error of CreateProcessW: file and path not
// found, access denied and not enough memory are what they are, anything
// else is access denied (the program cannot be run).
uint8_t dosErrorOfWin32(DWORD error);

// The environment block (GetEnvironmentStringsW's) as DOS entries
// "NAME=value" in code page 437; the drives' current folders ("=C:=C:\")
// are Windows' own and left out.
std::vector<std::string> dosEnvironment(const wchar_t* block);

}  // namespace windowsHost
