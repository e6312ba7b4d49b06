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

// Whether `path` is a whole path from a drive ("C:\\...") or a share
// ("\\\\server\\..."): one that names its folder.
bool isFullPath(const std::wstring& path);

// What CreateProcessW runs: the program by its whole path (its
// lpApplicationName, so that no search picks another), and its command
// line.
struct CommandLine {
  std::wstring program;
  std::wstring line;
};

// The command for the program DOS names (COMSPEC, or DOS's default
// interpreter, which is the cmd.exe in `systemFolder`, the system's) and
// the DOS tail (a length byte, the characters, a carriage return): the
// program quoted, then every character of the tail as typed, so that
// cmd.exe gets "/C line" as COMMAND.COM would. False when the program is
// not named by its whole path, or the line is longer than Windows allows.
bool commandLineFor(const char* dosProgram, const uint8_t* tail,
                    const std::wstring& systemFolder, CommandLine& command);

// The DOS error for a Win32 error of CreateProcessW: file and path not
// found, access denied and not enough memory are what they are, anything
// else is access denied (the program cannot be run).
uint8_t dosErrorOfWin32(DWORD error);

// The environment block (GetEnvironmentStringsW's) as DOS entries
// "NAME=value" in code page 437, the names in capitals as DOS has them
// (Windows' names have no case: "ComSpec" is COMSPEC); of two names that
// differ only in case the first counts. The drives' current folders
// ("=C:=C:\") are Windows' own and left out.
std::vector<std::string> dosEnvironment(const wchar_t* block);

}  // namespace windowsHost
