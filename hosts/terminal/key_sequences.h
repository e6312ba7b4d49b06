// What a key's bytes mean: the PC's keys with their modifiers, the scan
// codes of typed characters, and the escape sequences terminals send for
// keys (xterm, VT, rxvt and the Linux console), parsed without state. The
// key decoder (key_decoder.h) runs the bytes through these as they come.
#pragma once

#include <stdint.h>

#include "machine/machine.h"

// Modifier bits as xterm numbers them (its parameter is 1 + these bits).
constexpr uint8_t kModShift = 1;
constexpr uint8_t kModAlt = 2;
constexpr uint8_t kModCtrl = 4;

// F1..F12: F1..F10 have consecutive scan codes, F11 and F12 came later.
constexpr uint16_t functionKey(int number) {
  return number <= 10 ? static_cast<uint16_t>(kKeyF1 + ((number - 1) << 8))
                      : (number == 11 ? kKeyF11 : kKeyF12);
}
static_assert(functionKey(10) == kKeyF10, "F10 follows F1..F9");

// The PC key for one of the keys above with modifiers, or 0 when the PC
// has no such key. Shift alone changes only Tab and the function keys, as
// on a PC's grey keys.
uint16_t pcKeyWithModifiers(uint16_t key, uint8_t modifiers);

// Finds the terminal's answer to a cursor position request (u7), "Esc [ row
// ; col R", among typed bytes. Gives the 1-based position (each at most
// 9999) and the span [start, end) of the answer so that the bytes around it
// stay typed input.
bool findCursorReport(const uint8_t* bytes, uint32_t count, uint16_t& row,
                      uint16_t& col, uint32_t& start, uint32_t& end);

namespace keySequences {

constexpr uint8_t kDel = 0x7F;
// An X10 mouse report's bytes after "Esc [ M": button, column, row.
constexpr uint8_t kX10MouseBytes = 3;

// A printable ASCII character (20h..7Eh) with its US keyboard scan code.
uint16_t asciiKey(uint8_t ch);
// The key of a control character (00h..1Fh, 7Fh).
uint16_t controlKey(uint8_t byte);
// The PC's code for Alt with `ch`, or 0 when it has none.
uint16_t altKey(uint8_t ch);

// The bytes after Esc that begin a string: OSC, DCS, SOS, PM and APC.
bool startsString(uint8_t byte);
// A final byte of a CSI or SS3 sequence.
bool isFinal(uint8_t byte);

// How far an escape sequence of three bytes or more has come.
enum class Shape : uint8_t {
  kIncomplete,
  kComplete,
  kKeyBefore,  // the bytes before the last one were a whole key
  kBroken,
};
Shape shapeOf(const uint8_t* seq, int length);
// An rxvt key ending on '$', which waits to see whether a reply goes on.
bool endsOnDollar(const uint8_t* seq, int length);
// "Esc [ M": three raw bytes of an X10 mouse report follow.
bool isX10MouseStart(const uint8_t* seq, int length);
// What a structurally complete sequence means; 0 for nothing known.
uint16_t sequenceKey(const uint8_t* seq, int length);

}  // namespace keySequences
