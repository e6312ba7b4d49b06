// A poll of the terminal: the signals seen since the last one, the news
// (keys, ticks) handed to the machine, frames shown while the program
// waits, and the halt until the next news.
#pragma once

#include <stdint.h>

namespace terminalHost {

// `keyTest`: the program looks for a key and found none.
void pollTerminal(uint16_t waitMs, bool keyTest);

}  // namespace terminalHost
