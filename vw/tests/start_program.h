// Starts the core up to the window system on the simulated host, as the
// program's loader does: a fresh machine, the window system's globals and
// the console services.
#pragma once

#include "console/services.h"
#include "hosts/sim/sim_host.h"
#include "vw/vw_internal.h"

inline void startProgram(const SimConfig& config) {
  simPowerOn(config);
  VwResetState();
  consoleStart();
}
