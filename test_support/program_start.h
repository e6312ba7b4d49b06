// The program started on the simulated host the way a program's loader and
// its main start it on a PC, for the tests, tools, fuzz targets and
// benchmarks of the window system and everything above it.
//
//   loadProgram(config);              // then observers (simOnShow, ...)
//   int status = simRun(tarvoStart);  // the whole program, as main runs it
//
//   startProgram(config);             // the console services up; the test
//   VwStart(25, 80, status);          // then drives the window system
#pragma once

#include "console/services.h"
#include "hosts/sim/sim_host.h"
#include "vw/vw_internal.h"

// A fresh machine with the program loaded: memory, BIOS and DOS as the host
// says, and the window system's globals as a loaded program finds them
// (a real program starts from its file's image; a test process reuses its
// globals from the test before).
inline void loadProgram(const SimConfig& config) {
  simPowerOn(config);
  vwInternal::VwResetState();
}

// ... and the console services started, as tarvoStart starts them before
// the main routine.
inline void startProgram(const SimConfig& config) {
  loadProgram(config);
  consoleStart();
}
