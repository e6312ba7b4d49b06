// Starts the whole core on the simulated host, as the program's loader does:
// a fresh machine, the console services and the window system's globals.
#pragma once

#include "console/sim/sim_host.h"

void startProgram(const SimConfig& config);
