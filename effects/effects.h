// Opening and closing animations: a window grows from its centre cell to its
// full view, or shrinks into it and closes, one VwRefresh per frame. A frame
// grows or shrinks the view by two rows and four columns (a text cell is
// about twice as tall as it is wide), keeping it centred, with no pause of
// their own between frames. Both go only through the window system's calls,
// so a handle it refuses moves nothing, and they still end: one that is not
// open gets the screen refreshed as it is, and the screen window (0) as many
// frames of the screen as it is.
#pragma once

#include <stdint.h>

// Shows an open window growing from the cell at the centre of its view to
// the view's size and place on entry, and ends on exactly those, refreshed.
// A window whose view is larger than its buffer (VwCreate allows it,
// VwSetView would not put it back) is shown at once, in one refresh.
void ExplodeWindow(int16_t handle);  // module WEXPLODE
// Shrinks an open window's view towards its centre cell, then closes it
// (VwClose) and refreshes: the last frame shows the screen without it. The
// screen window is not closed.
void CollapseWindow(int16_t handle);  // module WCOLLAPS
