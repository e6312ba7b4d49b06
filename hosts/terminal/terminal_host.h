// The terminal host's start: what main does before the machine powers on.
#pragma once

#include <stdint.h>

#include "machine/machine.h"  // kMaxTail

// Takes over the user's terminal for the PC: checks that standard input and
// output are a terminal that terminfo knows and that it has at least 80 × 25
// cells, then enters raw mode and installs the signal handlers. `tail` is
// what follows the program name (at most kMaxTail bytes are kept). On
// failure it writes why to standard error, leaves the terminal untouched and
// returns false.
struct TerminalOptions {
  // --palette=terminal: colours from the terminal's own palette of sixteen
  // rather than the PC's values.
  bool keepPalette = false;
};
bool terminalStart(const char* tail, const TerminalOptions& options = {});
