// The ways out: the program's end, and the console closing under it.
#pragma once

#include <stdint.h>

namespace windowsHost {

// The user gave the program `key`: what it prints after it, up to its end,
// is what it says on its way out, unless the key was Esc.
void noteKeyTaken(uint16_t key);
// A command ran: its output is the last thing on the user's console.
void noteCommandRan();

// Shows the last frame, puts the console back as found, the user's buffer
// with what it showed, and ends with `status`. What the program said after
// the user's last key (a refused start time's message) follows there as
// lines of text, as a program's output.
[[noreturn]] void exitProgram(uint8_t status);
// The console is closing (or the user logging off, the system shutting
// down): the same, with the status Windows gives a program ended so.
[[noreturn]] void quitFromOutside();

}  // namespace windowsHost
