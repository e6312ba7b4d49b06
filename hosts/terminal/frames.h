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
bool framePending();
// Nanoseconds until the next frame may be written.
int64_t frameWait();
// How a frame that comes sooner than the frame interval after the last
// is shown: after waiting out the rest of it (reading input meanwhile),
// later (it stays pending), or now (the last frame before the program ends
// or a command runs: nothing follows it to be spaced from).
enum class Pace { kWait, kLater, kNow };
// Writes pending screen changes as one frame.
void showFrame(Pace pace);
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

// Whether start-up made the renderer.
bool hasRenderer();
// The bytes that leave the terminal as found with its cursor at `screen`'s
// ("" before start-up).
std::string leaveBytes(const PcScreen& screen);

}  // namespace terminalHost
