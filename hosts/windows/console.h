// The Windows console itself: its handles, its state as found and put
// back, the input mode of the program's own, the PC's colours, the window
// the PC screen sits in, and the control events (close, logoff, shutdown,
// Ctrl+Break) that the system sends on a thread of its own.
#pragma once

#include <stdint.h>
#include <windows.h>

namespace windowsHost {

// Opens the console the process is attached to and reads its state; false,
// with a message on standard error, when there is none or its window is
// smaller than 80 × 25. The program's screen is a buffer of its own, made
// active here, so that the user's buffer and its scrollback stay as they
// are, as a terminal program keeps to its alternate screen.
bool openConsole();
HANDLE consoleInput();
// The buffer the program draws on: its own (the user's where the console
// could not make one).
HANDLE consoleOutput();
// The user's buffer, the active one as found: a command's output goes
// there.
HANDLE userOutput();
// Whether the program has a buffer of its own.
bool ownScreen();
// Which buffer the console shows: the user's, with the user's colours
// (before a command runs, at the end, and from the control handler when
// the console closes), or the program's again.
void showUserScreen();
void showProgramScreen();

// The PC screen is the top-left of the console's visible window, as it
// stood at start-up or after a command.
COORD screenOrigin();
// Reads the window's size and place again (after a resize).
void readWindow();
// The same, and the PC screen moves to the window's top-left (after a
// command, whose output may have scrolled the window down the buffer).
void followWindow();
int windowRows();
int windowCols();
// Rows of the console's buffer from the origin down.
int bufferRowsFromOrigin();
// The console's cursor, relative to the origin.
COORD consoleCursor();

// Whether the window can show 43 rows: it has them, or can grow to them.
bool canShow43Rows();
// Grows the window (and its buffer where needed) to `rows`; false when the
// console does not allow it.
bool growWindowTo(int rows);

// The program's input mode: keys as records, Ctrl+C a key, window sizes
// reported; and the console's own, as found, while a command runs.
void takeInput();
void giveInputBack();
// The PC's sixteen colours, where the console lets them be set.
void setPcColours();

// Everything back as found: input and output modes, cursor size and
// visibility, buffer and window size, colours, and the user's buffer
// shown with what it showed.
void restoreConsole();

// --- Control events ---------------------------------------------------------

// Signalled by a control event, so that a wait wakes for it.
HANDLE controlEvent();
// A command runs: Ctrl+C and Ctrl+Break are its own, not the program's.
void setCommandRunning(bool running);
// Ctrl+Break pressed since the last look (a key for the line editor).
int takeBreaks();
// The console is closing, or the user logging off or the system shutting
// down: the program ends at once.
bool quitAsked();

}  // namespace windowsHost
