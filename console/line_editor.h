// Keyboard line entry at the console cursor: the prompt, then the DOS line
// editor until Enter. Step boundaries and fatal errors as in text_console.h;
// Ctrl+C or Ctrl+Break ends the program with "*Break*".
#pragma once

#include "console/text.h"

// One item of the entered line: a quoted text, or everything up to a comma.
// Anything after the item gives "Redo from start" and a new prompt.
String255 inputItem(Text prompt);
// The whole line as typed.
String255 inputLine(Text prompt);
