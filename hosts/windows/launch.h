// A command on the console: the interpreter through CreateProcessW with
// the console's own handles, the console as found while it runs, and the
// PC's cursor where the command left the console's.
#pragma once

#include <stdint.h>

namespace windowsHost {

// Returns 0 or the DOS error (hostExec's contract).
uint8_t launchCommand(const uint8_t* program, const uint8_t* tail);

}  // namespace windowsHost
