// What the system services lend the text console and the line editor. Not
// for use outside console/ (tests excepted).
//
// The public operations of the console are step boundaries: each one first
// lets a pending timer event run (stepBoundary), then does its work through
// internal routines, which never deliver the event themselves.
#pragma once

namespace consoleInternal {

// Delivers a pending timer event whose handler is not running.
void stepBoundary();

// Reports "<message> in module TARVO at <location>" and ends the program.
[[noreturn]] void fatalError(const char* message, const char* location);
// Ctrl+C or Ctrl+Break in line entry.
[[noreturn]] void breakProgram();
// endProgram without the step boundary.
[[noreturn]] void finishProgram();

extern const char kIllegalFunctionCall[];
extern const char kOutOfMemory[];

}  // namespace consoleInternal
