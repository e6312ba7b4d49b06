// Pointers straight into the emulated PC's memory map, for the emulated
// machine itself, its hosts' view of the screen and the tests. The core
// never uses them: it reaches memory through machine.h's far operations, as
// it must on a real PC, where the DOS machine has no such pointers and a
// core that took one would not link.
#pragma once

#include <stdint.h>

// The backing store covers all of 1 MiB and the 64 KiB that FFFF:FFFF
// reaches past it.
uint8_t* pcBytes(uint16_t segment, uint16_t offset);
// Cell access at an even offset.
uint16_t* pcCells(uint16_t segment, uint16_t offset);
