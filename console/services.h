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

String255 clockTime();  // "HH:MM:SS", rounded to the nearest second
String255 clockDate();  // "MM-DD-YYYY"
String255 commandTail();
void pause(int32_t seconds);
void setTimer(int32_t seconds, void (*handler)());
void enableTimer();
void runCommand(Text commandLine);
[[noreturn]] void endProgram();
int32_t shrinkHeap(int32_t bytes);

// Timer ticks in a span of whole seconds: 18 × n + n / 5, plus 1 when the
// remainder is 3 or 4.
uint32_t secondsToTicks(uint32_t seconds);
