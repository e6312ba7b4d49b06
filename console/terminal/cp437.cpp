/*
 * Answers do not depend on the input: a blank, or -1.
 */
#include "console/terminal/cp437.h"

const char* cp437ToUtf8(uint8_t) { return " "; }
char cp437ToAscii(uint8_t) { return ' '; }
int unicodeToCp437(char32_t) { return -1; }
