// The text console: cursor, colour, printing with line ends and scrolling,
// clearing, the number of screen rows, the key poll and the small text
// operations. Everything the scheduler prints goes through here.
//
// Rows and columns are 1-based. Bad arguments are fatal service errors: the
// report ("Illegal function call in module TARVO at ...") and
// "Hit any key to return to system", then the program ends. A Text argument
// holds its `length` characters; any byte is a character.
//
// The screen is the text area, rows 1 to rows − 1, which scrolls, and the
// reserved last row, which never does. The console's cursor is where the
// next character goes; the hardware cursor stays hidden except during line
// entry (line_editor.h) and a launched command (services.h).
//
// Each operation is a step boundary: a pending timer event's handler runs on
// entry (services.h), never inside one and never twice at once.
#pragma once

#include <stdint.h>

#include "console/text.h"

// Puts the cursor at `row` (1 to the screen's rows, the reserved last row
// included) and `column` (1 to 80); anything else is a fatal error at
// setCursor.
void setCursor(int16_t row, int16_t column);
// The colour of the characters printed from now on and of the cells that
// clearing and scrolling blank. `foreground` 0–15, or 16–31 for that colour
// less 16, blinking; `background` 0–15, of which 8–15 show as 0–7. On an
// EGA in its monochrome mode the background is dropped, except for a
// foreground of 0 or 8 on 7 (or 15), which shows in reverse video. Any other
// value is a fatal error at setColor.
void setColor(int16_t foreground, int16_t background);
// Prints `text` at the cursor in the current colour, every byte as the code
// page 437 character it shows (no control codes). A text that does not fit
// on what is left of a row that already has text starts on the next row;
// a longer one wraps at column 80. A new row past the text area's bottom
// scrolls the text area up one row and stays on its bottom row, also from
// the reserved last row. The cursor ends just past the last character.
void printText(Text text);
// Moves the cursor to column 1 of the next row, scrolling as printText does.
void endLine();
// Blanks the text area in the current colour and puts the cursor at row 1,
// column 1. The reserved last row keeps what it shows.
void clearText();
// Switches the screen to 25 or to 43 rows (the EGA and VGA mode with the
// 8×8 character set) by setting the text mode again, which clears it; the
// cursor goes to row 1, column 1. The number the screen already has changes
// nothing. 43 rows without an EGA or VGA BIOS, and any other number, are
// fatal errors at setScreenRows. The program's end puts the start-up mode
// back.
void setScreenRows(int16_t rows);
// Takes the oldest key from the BIOS buffer; never waits. Empty when there
// is none, one character for a key that types one, else 0 followed by the
// key's scan code.
String255 readKey();
// Where the next character will go, 1-based: after a row filled to its last
// column, column 1 of the next row (the text area's bottom row, which will
// scroll, when there is none below).
int16_t cursorRow();
int16_t cursorColumn();
// Negative, zero or positive as a sorts before, equal to or after b: byte by
// byte as unsigned codes, and a text sorts before any longer one it begins.
// The result is −1, 0 or 1.
int16_t compareText(Text a, Text b);
// The text with a–z in capitals and every other byte as it is, cut to 255
// characters.
String255 upperText(Text text);
// 1-based position of the first occurrence of wanted, 0 when none. An empty
// `wanted` is found at 1 in any text but an empty one, where nothing is
// found; occurrences that start past position 32767 are not looked for.
int16_t findText(Text text, Text wanted);
