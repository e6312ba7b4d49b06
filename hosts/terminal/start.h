// Start-up and power-on: what the terminal host learns before the machine
// runs (terminalStart, terminal_host.h) and what it tells the machine at
// power-on.
#pragma once

#include "machine/emulated/host.h"  // HostSetup

namespace terminalHost {

// Fills `setup` for hostPowerOn: the adapter the terminal can show, the
// cursor where the terminal has it, the command tail and the environment.
void powerOn(HostSetup& setup);

// The locale's character set is UTF-8.
bool localeIsUtf8();

}  // namespace terminalHost
