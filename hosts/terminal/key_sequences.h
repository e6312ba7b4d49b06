// What a key's bytes mean: the escape sequences terminals send for keys
// (xterm, VT, rxvt and the Linux console), parsed without state, to the
// PC's keys (hosts/shared/pc_keys.h). The key decoder (key_decoder.h) runs the
// bytes through these as they come.
#pragma once

#include <stdint.h>

#include "hosts/shared/pc_keys.h"
#include "machine/machine.h"

namespace terminalHost {

// Finds the terminal's answer to a cursor position request (u7), "Esc [ row
// ; col R", among typed bytes. Gives the 1-based position (each at most
// 9999) and the span [start, end) of the answer so that the bytes around it
// stay typed input.
bool findCursorReport(const uint8_t* bytes, uint32_t count, uint16_t& row,
                      uint16_t& col, uint32_t& start, uint32_t& end);

namespace keySequences {

// An X10 mouse report's bytes after "Esc [ M": button, column, row.
constexpr uint8_t kX10MouseBytes = 3;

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

}  // namespace terminalHost
