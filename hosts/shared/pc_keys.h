// The PC's keys as a host makes them: from a key and the modifiers held
// with it, and from a typed character, the code the BIOS keyboard services
// give. Where the key comes from (a terminal's bytes, a console's key
// events) is the host's.
#pragma once

#include <stdint.h>

#include "machine/machine.h"

namespace sharedHost {

// Modifier bits as xterm numbers them (its parameter is 1 + these bits).
constexpr uint8_t kModShift = 1;
constexpr uint8_t kModAlt = 2;
constexpr uint8_t kModCtrl = 4;

// The ASCII delete character, which most keyboards send for Backspace.
constexpr uint8_t kDel = 0x7F;

// F1..F12: F1..F10 have consecutive scan codes, F11 and F12 came later.
constexpr uint16_t functionKey(int number) {
  return number <= 10 ? static_cast<uint16_t>(kKeyF1 + ((number - 1) << 8))
                      : (number == 11 ? kKeyF11 : kKeyF12);
}
static_assert(functionKey(10) == kKeyF10, "F10 follows F1..F9");

// The PC key for one of the cursor, editing, function keys or Tab (their
// plain PC codes) with modifiers, or 0 when the PC has no such key. Ctrl
// wins over Alt, Alt over Shift, as the PC keyboard has no codes for the
// combinations. Shift alone changes only Tab and the function keys, as on
// a PC's grey keys.
uint16_t pcKeyWithModifiers(uint16_t key, uint8_t modifiers);

// A printable ASCII character (20h..7Eh) with its US keyboard scan code.
uint16_t asciiKey(uint8_t ch);
// The key of a control character (00h..1Fh, 7Fh).
uint16_t controlKey(uint8_t byte);
// The PC's code for Alt with `ch`, or 0 when it has none.
uint16_t altKey(uint8_t ch);

}  // namespace sharedHost
