// Opening and closing animations: a window grows from its centre cell to its
// full view, or shrinks into it and closes, one VwRefresh per frame.
#pragma once

#include <stdint.h>

void ExplodeWindow(int16_t handle);   // module WEXPLODE
void CollapseWindow(int16_t handle);  // module WCOLLAPS
