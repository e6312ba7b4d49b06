// Reading the terminal's input and feeding the key decoder; the keys it
// decides go to the BIOS. Also the cursor position query, whose answer
// comes in among typed bytes.
#pragma once

#include <stdint.h>

#include <string>

#include "hosts/terminal/capabilities.h"

namespace terminalHost {

// The terminal's key strings (the key rows of kCapabilities), its cursor
// query (u7) and the locale's character set, for the decoder.
void learnKeys(const TerminfoValues& values, const char* codeset);

// Waits at most `timeoutNs` for the terminal to send something and feeds
// what it sent to the decoder. While input is held it only sleeps. False
// when the terminal has hung up.
bool readInput(int64_t timeoutNs);
// Sleeps, ignoring the terminal (its input is held, or gone).
void sleepFor(int64_t nanos);

// Moves the decided keys to the wake's key queue, as many as it has room
// for; the rest stay in the decoder, whose room for bytes counts them.
void queueDecidedKeys();
// Bytes the decoder holds whose time is up are decided (a lone Esc).
void expireUndecided();
// Whether a typed character the screen cannot show as itself was refused
// since the last call: it is not typed, and the bell says so, as for a key
// without a function.
bool takeRefused();
// Nanoseconds until the decoder acts on bytes it holds; -1 when it holds
// none.
int64_t nanosToDecoderDeadline();
// A test for a key sees every key typed before it: bytes that may still be
// one key or another (an Esc that may begin a sequence) are waited for
// until the decoder can tell.
void waitForUndecidedKey();

// After a command, input stays unread until the program waits or looks
// for a key: what is typed then belongs to whoever reads the terminal next.
void holdInput();
void releaseInput();
// True when keys typed on the terminal wait to be read.
bool inputWaiting();
// Gives bytes back to the terminal's input, as if typed again, for whoever
// reads it next. What cannot go back stays the program's own next input.
void giveBack(const std::string& bytes);

// Asks the terminal where its cursor is (1-based answer). The answer is read
// a byte at a time, so that nothing typed after it is taken; bytes typed
// before it are returned in `around`.
bool queryCursor(uint16_t& row, uint16_t& col, std::string& around);
// A cursor report that did not come in time is waited for a little longer
// as the program ends and dropped, so that the shell never reads it as
// typed; keys typed before it go back to the terminal.
void swallowLateReport();
// The cursor as the terminal has it, on a screen of rows × cols; the last
// row when the terminal does not say. Bytes typed before the answer are
// the program's first keys.
void cursorFromTerminal(uint8_t rows, uint8_t cols, uint8_t& row, uint8_t& col);

}  // namespace terminalHost
