// Console and system services: the text console with its line editor, the
// clock, the command tail, pauses, the one-second timer event, launching a
// command, the heap and the program's end. Everything the scheduler prints,
// reads or waits on goes through here.
//
// Rows and columns are 1-based. Bad arguments are fatal service errors: the
// report ("Illegal function call in module TARVO at ...") and
// "Hit any key to return to system", then the program ends.
//
// The timer event's handler runs only at a step boundary: on entry to one of
// the operations below, never inside one and never twice at once.
#pragma once

#include <stdint.h>

#include "console/text.h"

// Start-up: records the start-up screen, takes the cursor from where DOS
// left it, claims all free conventional memory for the heap and hooks the
// timer and keyboard. Called once, after pcPowerOn, before the program runs.
void consoleStart();

// --- Text console and keyboard entry ---------------------------------------

void setCursor(int16_t row, int16_t column);
void setColor(int16_t foreground, int16_t background);
void printText(Text text);
void endLine();
void clearText();
void setScreenRows(int16_t rows);
String255 inputItem(Text prompt);
String255 inputLine(Text prompt);
// Never waits: empty, one character, or 0 followed by a scan code.
String255 readKey();
int16_t cursorRow();
int16_t cursorColumn();
// Negative, zero or positive as a sorts before, equal to or after b.
int16_t compareText(Text a, Text b);
String255 upperText(Text text);
// 1-based position of the first occurrence of wanted, 0 when none.
int16_t findText(Text text, Text wanted);

// --- System services -------------------------------------------------------

String255 clockTime();   // "HH:MM:SS", rounded to the nearest second
String255 clockDate();   // "MM-DD-YYYY"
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
