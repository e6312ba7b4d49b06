// The text console: cursor, colour, printing with line ends and scrolling,
// clearing, the number of screen rows, the key poll and the small text
// operations. Everything the scheduler prints goes through here.
//
// Rows and columns are 1-based. Bad arguments are fatal service errors: the
// report ("Illegal function call in module TARVO at ...") and
// "Hit any key to return to system", then the program ends.
//
// Each operation is a step boundary: a pending timer event's handler runs on
// entry (services.h), never inside one and never twice at once.
#pragma once

#include <stdint.h>

#include "console/text.h"

void setCursor(int16_t row, int16_t column);
void setColor(int16_t foreground, int16_t background);
void printText(Text text);
void endLine();
void clearText();
void setScreenRows(int16_t rows);
// Never waits: empty, one character, or 0 followed by a scan code.
String255 readKey();
// Where the next character will go, 1-based.
int16_t cursorRow();
int16_t cursorColumn();
// Negative, zero or positive as a sorts before, equal to or after b.
int16_t compareText(Text a, Text b);
String255 upperText(Text text);
// 1-based position of the first occurrence of wanted, 0 when none.
int16_t findText(Text text, Text wanted);
