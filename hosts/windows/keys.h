// The console's key records as PC keys: the scan code from the record's
// own (wVirtualScanCode), the character as code page 437, and the
// variants Shift, Ctrl and Alt give on a PC. Free of the console, so that
// tests can call it.
#pragma once

#include <stdint.h>
#include <windows.h>

namespace windowsHost {

// Ctrl+C: the line editor's break. Ctrl+Break is the same key, whether it
// comes as a key record or as the console's control event.
constexpr uint16_t kKeyCtrlC = 0x2E03;

struct RecordKey {
  enum Kind : uint8_t {
    kNone,     // nothing for the PC: a key-up, or a key the PC has not
    kKey,      // `key`, typed `repeat` times (0: a shift key alone)
    kRefused,  // a character the PC cannot show: the bell says so
  };
  Kind kind;
  uint16_t key;
  uint16_t repeat;
};

// One record on its own: a key-down's PC key; key-ups are nothing.
RecordKey keyOfRecord(const KEY_EVENT_RECORD& record);

// The records of one console in the order they come. Besides the
// key-downs, the release of Alt may carry a character that no key-down
// gave: the one Alt+Numpad composed, or one the console pastes that the
// keyboard layout has not (it sends it as an Alt+Numpad sequence). That is
// typed then, as a PC's BIOS types an Alt+keypad character: with scan code
// 0. Other key-ups are nothing even with a character: the release of a key
// pressed before the program started (the Enter that started it) carries
// one too.
class KeyRecords {
 public:
  RecordKey take(const KEY_EVENT_RECORD& record);

 private:
  // The character the last key-down since Alt went down typed: a console
  // that also sends the composed character on a key-down has it typed once.
  wchar_t typedSinceAlt_ = 0;
};

}  // namespace windowsHost
