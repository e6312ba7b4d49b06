// The scheduler, module TARVO.
#pragma once

// The program's main routine. Never returns: every path ends in endProgram.
[[noreturn]] void TarvoMain();
