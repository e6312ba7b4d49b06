// System services: start-up, the clock, the command tail, pauses, the
// one-second timer event, launching a command, the heap and the program's
// end. Everything the scheduler waits on goes through here.
//
// The timer event's handler runs only at a step boundary: on entry to one of
// the console's operations (these, text_console.h and line_editor.h), never
// inside one and never twice at once. Bad arguments and failed launches are
// fatal service errors, as in text_console.h.
#pragma once

#include <stdint.h>

#include "console/text.h"

// Start-up: records the start-up screen, takes the cursor from where DOS
// left it, claims all free conventional memory for the heap and hooks the
// timer and keyboard. Called once, after the machine has started, before the
// program runs.
void consoleStart();

// The DOS time of day as "HH:MM:SS", rounded to the nearest second. The hour
// is not wrapped: the last half second before midnight reads "24:00:00".
String255 clockTime();
// The DOS date as "MM-DD-YYYY".
String255 clockDate();
// The program's own command tail (PSP:0080) up to its carriage return or
// its length byte, whichever comes first (at most 127 characters), without
// the blanks before it, and with a–z in capitals; other bytes as they are.
String255 commandTail();
// Waits `seconds` (1 to 131071), and ends early at any key-down (a shift
// key alone included; the key stays in the BIOS buffer for whoever reads it)
// or an expiry of the timer event (whose handler then runs at the next step
// boundary, not inside the pause). Zero, a negative count or one of 131072
// and more has no time limit: only a key or the timer event ends it.
void pause(int32_t seconds);
// The timer event: once enableTimer has started it, every `seconds` (1 to
// 86400, counted in timer ticks as secondsToTicks does) `handler` runs at the
// next step boundary. Expiries that come before the handler has run are one;
// one during the handler runs it again after it. A second call changes the
// handler at once and the period from the next expiry on. A null handler
// lets the event expire (ending pauses) with nothing run. Any other count is
// a fatal error ("Illegal function call ... at setTimer").
void setTimer(int32_t seconds, void (*handler)());
// Starts the timer event (again): the first expiry a whole period from now,
// a pending one dropped. Does nothing before setTimer. There is no call to
// stop it; the program's end does.
void enableTimer();
// Runs `commandLine` through the interpreter the first COMSPEC entry of the
// environment names (\COMMAND.COM without one), with "/C " before it; an
// empty line starts the interpreter with an empty tail, interactively.
// Waits until it ends: meanwhile the whole heap is back with DOS, the
// timer and keyboard vectors are as found at start-up (so the timer event
// does not count on), and the hardware cursor shows where the next character
// would go. Then the heap and the hooks come back and the console cursor is
// where the command left the hardware cursor (on the reserved last row:
// the text area's bottom row, after a scroll). A line the command tail cannot
// carry whole (more than 124 characters, or than the machine's EXEC takes
// after "/C "), a COMSPEC of 256 characters or more and an interpreter that
// cannot be found or run are fatal errors at runCommand ("Illegal function
// call"; "Out of memory" when DOS has too little for it); a line refused
// for its length runs nothing.
void runCommand(Text commandLine);
// Ends the program normally: the start-up screen back (its mode when the
// rows were changed, its cursor shape, the cursor where the next character
// would go), the vectors as found, and exit status 0.
[[noreturn]] void endProgram();
// Resizes the heap (the program's DOS block past its own image), by whole
// 16-byte paragraphs, a part paragraph counting as whole. A negative count
// gives that many bytes back to DOS (at most the whole heap), where other
// blocks (the window system's) can be allocated; a positive one takes that
// many more, or as many as DOS has free after the block; 0 only asks.
// Returns the heap's size in bytes afterwards, never negative. Nothing
// fails: a resize DOS refuses leaves the heap as it was.
int32_t shrinkHeap(int32_t bytes);

// Timer ticks in a span of whole seconds: 18 × n + n / 5, plus 1 when the
// remainder is 3 or 4.
uint32_t secondsToTicks(uint32_t seconds);
