/*
 * Powers on the simulated machine, resets the window state, then starts the console.
 */
#include "tests/support/program.h"

#include "console/console.h"
#include "vw/vw_internal.h"

void startProgram(const SimConfig& config) {
  simPowerOn(config);
  VwResetState();
  consoleStart();
}
