// What the DOS program's start calls on a real PC, besides machine.h.
#pragma once

#include <stdint.h>

// Hooks Ctrl+Break, Ctrl+C and critical errors for the whole run (but while
// a command runs), over the vectors and the BREAK setting found each time it
// hooks them; every way out puts back what it found last, into each vector
// that still leads here (one that leads elsewhere now is left as it is, and
// the entries it may chain into stay resident at dosTerminate):
// dosTerminate, and DOS's own end of the program (an Abort) through the
// terminate address at PSP:000Ah, which leads through the same clean-up.
// Called once, before anything else.
void dosMachineStart();

// The program's own main routine, which each .COM program defines and the
// start-up code (programs/dos/start.asm) calls once its segment is set up.
// It ends the program itself.
extern "C" [[noreturn]] void dosMain();

// AH=40h to standard output, so that the text can be redirected.
void dosWriteOutput(const char* text, uint16_t length);
