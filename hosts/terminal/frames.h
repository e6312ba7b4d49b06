// Frames: the renderer between video memory and the terminal, the
// terminal's size, the pacing of frames (at most 70 a second) and of the
// bell, and a mode set's clearing.
#pragma once

#include <stdint.h>

#include <string>

#include "hosts/terminal/capabilities.h"
#include "machine/emulated/emulated_machine.h"

namespace terminalHost {

// terminfo's lines and cols, the size when the terminal does not say.
void setTerminfoSize(int rows, int cols);
// Asks the terminal its size.
void readTerminalSize();
int terminalRows();
int terminalCols();

// The renderer for these capabilities, and the bell's bytes (terminfo bel).
void startFrames(TerminalCaps caps, std::string bellBytes);
// Power-on: the screen has its start rows again.
void resetFrames();

// Notes that video memory changed, if it did.
void noteScreenChanged();
// Writes the pending screen changes, if any, as one frame once its slot has
// come: a frame that changes cells goes at least one frame interval after
// the last one that did. A frame that changes no cell (the cursor moved,
// shown or hidden) goes at once and starts no interval, so that the first
// frame that shows something, or the last one, is not held back by it.
// Returns the nanoseconds until the pending frame's slot, 0 when nothing is
// left pending.
int64_t showFrame();
// The same at once: the last frame before the program ends or a command
// runs, which nothing follows to be spaced from.
void showFrameNow();
// The terminal shows who knows what (a resize, a stop, a command that did
// not run): every touched cell is drawn again at the next frame.
void repaintAll();
// The video mode was set: the screen is cleared to `rows` rows with the
// next frame.
void noteModeSet(uint8_t rows);

// The bell rings at most once a frame: a bell that comes sooner rings at
// the next look after the frame interval, together with any others that
// came meanwhile.
void ringBell();
void ringPendingBell();

// After a command the terminal shows its output, which video memory does
// not know: nothing is repainted over it. Without `cursorKnown` the
// terminal's cursor stays where the command left it until the program
// draws again.
void forgetAfterCommand(bool cursorKnown);
bool cursorLeftByCommand();

// The screen's row the terminal's first row shows: 1 on a terminal one
// row short while the screen's last row is in use, else 0.
int shownTop();

// Whether start-up made the renderer.
bool hasRenderer();
// The bytes that leave the terminal as found with its cursor at `screen`'s
// ("" before start-up).
std::string leaveBytes(const PcScreen& screen);

}  // namespace terminalHost
