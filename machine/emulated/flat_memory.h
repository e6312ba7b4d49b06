// Pointers straight into the emulated PC's memory map, for the emulated
// machine itself, its hosts' view of the screen and the tests. The core
// never uses them: it reaches memory through machine.h's far operations, as
// it must on a real PC, where no machine has such pointers. Like
// emulated_machine.h, this header does not compile in a core layer.
#pragma once

#include <stdint.h>

#include "machine/emulated/emulated_machine.h"

// The backing store covers all of 1 MiB and the 64 KiB that FFFF:FFFF
// reaches past it.
uint8_t* pcBytes(uint16_t segment, uint16_t offset);
// Cell access at an even offset.
uint16_t* pcCells(uint16_t segment, uint16_t offset);
