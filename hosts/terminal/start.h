// The terminal host's start: what main calls before the machine powers on
// (terminalStart), and what the host tells the machine at power-on.
#pragma once

#include <stdint.h>

#include "machine/emulated/host.h"  // HostSetup
#include "machine/machine.h"        // kMaxTail

// Takes over the user's terminal for the PC: checks that standard input and
// output are a terminal that terminfo knows and that it has at least 80 × 24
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

namespace terminalHost {

// Fills `setup` for hostPowerOn: the adapter the terminal can show, the
// cursor where the terminal has it, the command tail and the environment.
void powerOn(HostSetup& setup);

// The locale's character set is UTF-8.
bool localeIsUtf8();

}  // namespace terminalHost
