// The scheduler, module TARVO.
#pragma once

// The program's main routine. Never returns: every path ends in endProgram.
[[noreturn]] void TarvoMain();

// The program on a machine that has started, as both programs' mains and the
// tests that run it whole begin it: the console services, then the main
// routine.
[[noreturn]] void tarvoStart();
