// Launching a command on the real screen: the interpreter as a job of its
// own on the terminal, the terminal handed over and taken back, and the
// console's cursor where the command's output ended.
#pragma once

#include <stdint.h>

namespace terminalHost {

// Runs `program` with the DOS command tail `tail` and waits for it; 0 or a
// DOS error code. `utf8`: the locale's text is UTF-8; else it is in the
// character set nl_langinfo(CODESET) names.
uint8_t launchCommand(const uint8_t* program, const uint8_t* tail, bool utf8);

// The terminal row (0-based) where the cursor went after a command's
// output reached the screen's last row; -1 when none did.
int commandOutputRow();

}  // namespace terminalHost
