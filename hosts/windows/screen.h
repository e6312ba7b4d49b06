// Frames: video memory to the console's cells, written a changed row at a
// time with WriteConsoleOutputW, at most 70 frames a second so that the
// animations are seen as on a PC; the blinking cells drawn in turn; the
// cursor; the bell; a mode set's clearing.
#pragma once

#include <stdint.h>

namespace windowsHost {

// What the console shows where the PC screen is, taken as the screen's
// ground: cells the program has not written keep it. At start-up and
// after a command.
void takeConsoleScreen();

// Nanoseconds until the blinking cells turn; -1 when none blink, or when
// they turn at the wake-up for the tick the machine needs.
int64_t nanosToBlink();

// Writes the rows that changed, and the cursor, at once or (`paced`) when
// the frame's slot has come. Returns the nanoseconds until the frame it
// left pending may be written, 0 when it left none.
int64_t showFrame(bool paced);
// Whether a frame waits for its slot (an animation is being paced).
bool framePending();
// The console shows who knows what (its window was resized): every row is
// written again with the next frame.
void repaintAll();
// The video mode was set: the screen is cleared to `rows` rows with the
// next frame.
void noteModeSet(uint8_t rows);
// The last frame before a command runs or the program ends, written now:
// blinking cells show their characters from here on, so that what stays on
// the console is the text, and the console's cursor is put where the PC's
// is, shown or not. It matters where the program draws on the user's
// buffer (the console made it no buffer of its own): a command's output,
// or the prompt after the end, starts there.
void showLastFrame();

// The bell rings at most once a frame.
void ringBell();
void ringPendingBell();

}  // namespace windowsHost
