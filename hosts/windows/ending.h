// The ways out: the program's end, and the console closing under it.
#pragma once

#include <stdint.h>

namespace windowsHost {

// Shows the last frame, puts the console back as found and ends with
// `status`. What the program drew stays.
[[noreturn]] void exitProgram(uint8_t status);
// The console is closing (or the user logging off, the system shutting
// down): the same, with the status Windows gives a program ended so.
[[noreturn]] void quitFromOutside();

}  // namespace windowsHost
