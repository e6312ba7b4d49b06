// Keyboard line entry at the console cursor: the prompt, then the DOS line
// editor until Enter. Step boundaries and fatal errors as in text_console.h;
// Ctrl+C or Ctrl+Break ends the program with "*Break*".
//
// The prompt is printed at the cursor as it is, without printText's moving
// a text that does not fit to the next row. The line starts empty, in
// overwrite mode, right after it; its echo wraps at the right edge and
// scrolls the text area at its bottom. A line holds at most 255 characters:
// a key that would make it longer, and a key without a function, ring the
// bell. The keys are waited for inside the call, so the timer event's
// handler does not run until it returns. After Enter the cursor is at column
// 1 of the row below the edit position's (the line's last row, unless the
// position was moved back up a wrapped line).
#pragma once

#include "console/text.h"

// One item of the entered line: a quoted text, or everything up to a comma.
// Blanks, tabs and line feeds before it are skipped; a quoted item is what
// lies between the quotes (to the end of the line without a closing one),
// and an unquoted item loses its trailing blanks. Anything after the item
// but blanks, tabs and line feeds (a comma included) gives
// "Redo from start" and a new prompt below it.
String255 inputItem(Text prompt);
// The whole line as typed.
String255 inputLine(Text prompt);
