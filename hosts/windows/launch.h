// A command on the console: the interpreter through CreateProcessW by its
// whole path, with the console's own handles, on the user's buffer as found
// (its output below the user's prompt), and the program's screen put away
// meanwhile.
#pragma once

#include <stdint.h>

namespace windowsHost {

// Returns 0 or the DOS error (hostExec's contract).
uint8_t launchCommand(const uint8_t* program, const uint8_t* tail);

}  // namespace windowsHost
