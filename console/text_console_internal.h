// What the text console lends the line editor and the system services: the
// console's screen, cursor and printing without the step boundary. Not for
// use outside console/ (tests excepted).
#pragma once

#include <stdint.h>

#include "console/text.h"

namespace consoleInternal {

// Takes the screen as DOS left it: rows, cursor, mode and cursor shape. A
// 40-column mode (0 or 1) gives way to the 80-column mode of its kind (2 or
// 3), which clears the screen; the end puts it back.
void startText();

// Prints at the cursor in the current colour. The fit rule ends the line
// first when the text would not fit on what is left of it; prompts skip it.
void putText(Text text, bool fitRule);
// Moves to column 1 of the next row, scrolling at the bottom of the text
// area.
void advanceLine();
// Scrolls the text area up by one row; its bottom row becomes blank.
void scrollTextArea();
// One cell in the current colour, 1-based; cells outside the screen are
// ignored.
void writeCell(int16_t row, int16_t column, uint8_t ch);

uint8_t screenRows();
// The last row of the text area: the row above the reserved last row.
uint8_t textBottom();

// The console cursor as stored (column may be kScreenCols + 1) and where the
// next character will really go.
void getCursor(uint8_t& row, uint8_t& column);
void setCursorRaw(uint8_t row, uint8_t column);
void nextCursor(uint8_t& row, uint8_t& column);

// The hardware cursor. Hidden except during line entry and a launch.
void hideCursor();
void showCursor(uint8_t row, uint8_t column, bool insertMode);
// Takes the console cursor from where something else left the hardware
// cursor, and hides it again; but where a command left a screen of another
// mode or size, that screen and its cursor stay as they are.
void cursorFromScreen();
// The start-up screen again: when the console set a mode (43 rows, or 80
// columns after a 40-column start), the start-up mode with its scan lines
// and character set (and so its rows); then the start-up cursor shape, and
// the hardware cursor at the console cursor. Without such a mode, a screen
// a command left in a mode or size of its own stays as it is.
void restoreStartupScreen();

}  // namespace consoleInternal
