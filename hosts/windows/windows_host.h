// The Windows console as the emulated PC's screen and keyboard.
#pragma once

// Takes the console for the program, with the command tail main was given
// (at most kMaxTail characters). False, with a message on standard error,
// when there is no console or its window is smaller than 80 × 25; the
// console is then as it was found.
bool windowsStart(const char* tail);
