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

RecordKey keyOfRecord(const KEY_EVENT_RECORD& record);

}  // namespace windowsHost
