// The PC keyboard's codes: what the BIOS answers for a key with Shift, Ctrl
// or Alt held, and for a typed character on the US layout.
#include "hosts/shared/pc_keys.h"

namespace sharedHost {
namespace {

// The PC variants of one key: what the BIOS answers with Shift, Ctrl or Alt
// held. Ctrl wins over Alt, Alt over Shift, as the PC keyboard has no codes
// for the combinations.
struct ModifiedKey {
  uint16_t plain;
  uint16_t shift;
  uint16_t ctrl;
  uint16_t alt;
};

constexpr ModifiedKey kModifiedKeys[] = {
    {kKeyUp, kKeyUp, 0x8D00, 0x9800},
    {kKeyDown, kKeyDown, 0x9100, 0xA000},
    {kKeyLeft, kKeyLeft, kKeyCtrlLeft, 0x9B00},
    {kKeyRight, kKeyRight, kKeyCtrlRight, 0x9D00},
    {kKeyHome, kKeyHome, 0x7700, 0x9700},
    {kKeyEnd, kKeyEnd, kKeyCtrlEnd, 0x9F00},
    {kKeyPgUp, kKeyPgUp, 0x8400, 0x9900},
    {kKeyPgDn, kKeyPgDn, 0x7600, 0xA100},
    {kKeyIns, kKeyIns, 0x9200, 0xA200},
    {kKeyDel, kKeyDel, 0x9300, 0xA300},
    {functionKey(1), 0x5400, 0x5E00, 0x6800},
    {functionKey(2), 0x5500, 0x5F00, 0x6900},
    {functionKey(3), 0x5600, 0x6000, 0x6A00},
    {functionKey(4), 0x5700, 0x6100, 0x6B00},
    {functionKey(5), 0x5800, 0x6200, 0x6C00},
    {functionKey(6), 0x5900, 0x6300, 0x6D00},
    {functionKey(7), 0x5A00, 0x6400, 0x6E00},
    {functionKey(8), 0x5B00, 0x6500, 0x6F00},
    {functionKey(9), 0x5C00, 0x6600, 0x7000},
    {functionKey(10), 0x5D00, 0x6700, 0x7100},
    {kKeyF11, 0x8700, 0x8900, 0x8B00},
    {kKeyF12, 0x8800, 0x8A00, 0x8C00},
    {kKeyTab, kKeyShiftTab, 0x9400, 0xA500},
    {kKeyShiftTab, kKeyShiftTab, kKeyShiftTab, kKeyShiftTab},
};

// Scan codes of the US keyboard for printable ASCII, 20h..7Eh.
constexpr uint8_t kAsciiScan[95] = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28,  //  !"#$%&'
    0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // ()*+,-./
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,  // 01234567
    0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 89:;<=>?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // @ABCDEFG
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // HIJKLMNO
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // PQRSTUVW
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // XYZ[\]^_
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // `abcdefg
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // hijklmno
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // pqrstuvw
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,        // xyz{|}~
};

// Control characters that are not Ctrl+letter with the letter's scan code.
struct ControlKey {
  uint8_t byte;
  uint16_t key;
};
constexpr ControlKey kControlKeys[] = {
    {0x00, 0x0300},                   // Ctrl+@ (Ctrl+2 on a PC)
    {kCharBackspace, kKeyBackspace},  // some terminals send ^H for it
    {kCharTab, kKeyTab},
    {kCharLineFeed, kKeyCtrlJ},
    {kCharCarriageReturn, kKeyEnter},
    {0x1C, 0x2B1C},  // Ctrl+Backslash
    {0x1D, 0x1B1D},  // Ctrl+]
    {0x1E, 0x071E},  // Ctrl+^
    {0x1F, 0x0C1F},  // Ctrl+_
    {kDel, kKeyBackspace},
};

// Alt with a key that is not a letter (a terminal says it as Esc and the
// key typed quickly). Letters are handled from kAsciiScan; these are the
// rest the PC keyboard has. Alt with shifted punctuation has no code on a
// PC.
// clang-format off
constexpr ControlKey kAltKeys[] = {
    {'1', 0x7800},  {'2', 0x7900},  {'3', 0x7A00},  {'4', 0x7B00},
    {'5', 0x7C00},  {'6', 0x7D00},  {'7', 0x7E00},  {'8', 0x7F00},
    {'9', 0x8000},  {'0', 0x8100},  {'-', 0x8200},  {'=', 0x8300},
    {'[', 0x1A00},  {']', 0x1B00},  {';', 0x2700},  {'\'', 0x2800},
    {'`', 0x2900},  {'\\', 0x2B00}, {',', 0x3300},  {'.', 0x3400},
    {'/', 0x3500},  {' ', kKeyAltSpace},
    {kDel, 0x0E00}, {kCharBackspace, 0x0E00},
    {kCharCarriageReturn, 0x1C00},  {kCharTab, 0xA500},
};
// clang-format on

}  // namespace

uint16_t asciiKey(uint8_t ch) {
  return static_cast<uint16_t>(kAsciiScan[ch - 0x20] << 8 | ch);
}

uint16_t controlKey(uint8_t byte) {
  for (const ControlKey& entry : kControlKeys) {
    if (entry.byte == byte) return entry.key;
  }
  // Ctrl+A..Ctrl+Z: the character code with the letter's scan code.
  uint16_t scan = asciiKey(static_cast<uint8_t>('A' + byte - 1)) & 0xFF00;
  return static_cast<uint16_t>(scan | byte);
}

uint16_t altKey(uint8_t ch) {
  if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z')) {
    return static_cast<uint16_t>(asciiKey(ch) & 0xFF00);
  }
  for (const ControlKey& entry : kAltKeys) {
    if (entry.byte == ch) return entry.key;
  }
  return 0;
}

uint16_t pcKeyWithModifiers(uint16_t key, uint8_t modifiers) {
  for (const ModifiedKey& entry : kModifiedKeys) {
    if (entry.plain != key) continue;
    if ((modifiers & kModCtrl) != 0) return entry.ctrl;
    if ((modifiers & kModAlt) != 0) return entry.alt;
    if ((modifiers & kModShift) != 0) return entry.shift;
    return entry.plain;
  }
  return 0;
}

}  // namespace sharedHost
