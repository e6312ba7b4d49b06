#include "hosts/windows/keys.h"

#include <algorithm>
#include <iterator>

#include "hosts/shared/cp437.h"
#include "hosts/shared/pc_keys.h"

namespace windowsHost {
namespace {

using sharedHost::functionKey;
using sharedHost::kModAlt;
using sharedHost::kModCtrl;
using sharedHost::kModShift;
using sharedHost::pcKeyWithModifiers;

// Keys without a character, by virtual key: the PC key they are without a
// modifier (pcKeyWithModifiers gives the others).
struct VirtualKey {
  WORD virtualKey;
  uint16_t key;
};
constexpr VirtualKey kVirtualKeys[] = {
    {VK_UP, kKeyUp},         {VK_DOWN, kKeyDown},     {VK_LEFT, kKeyLeft},
    {VK_RIGHT, kKeyRight},   {VK_HOME, kKeyHome},     {VK_END, kKeyEnd},
    {VK_PRIOR, kKeyPgUp},    {VK_NEXT, kKeyPgDn},     {VK_INSERT, kKeyIns},
    {VK_DELETE, kKeyDel},    {VK_TAB, kKeyTab},       {VK_F1, functionKey(1)},
    {VK_F2, functionKey(2)}, {VK_F3, functionKey(3)}, {VK_F4, functionKey(4)},
    {VK_F5, functionKey(5)}, {VK_F6, functionKey(6)}, {VK_F7, functionKey(7)},
    {VK_F8, functionKey(8)}, {VK_F9, functionKey(9)}, {VK_F10, functionKey(10)},
    {VK_F11, kKeyF11},       {VK_F12, kKeyF12},
};

// Keys that type nothing on a PC but are key-downs all the same.
constexpr WORD kShiftKeys[] = {VK_SHIFT,   VK_CONTROL, VK_MENU,
                               VK_CAPITAL, VK_NUMLOCK, VK_SCROLL,
                               VK_LWIN,    VK_RWIN,    VK_APPS};

// The PC's Backspace and Enter with Ctrl or Alt.
constexpr uint16_t kKeyCtrlBackspace = 0x0E7F;
constexpr uint16_t kKeyAltBackspace = 0x0E00;
constexpr uint16_t kKeyAltEnter = 0x1C00;
constexpr uint16_t kKeyAltEsc = 0x0100;
// Ctrl+2 types NUL on a PC.
constexpr uint16_t kKeyCtrl2 = 0x0300;

// The highest scan code of a PC keyboard's keys (F12); larger ones, and
// none, are replaced by the US keyboard's for the character.
constexpr WORD kLastScanCode = 0x58;

uint8_t modifiersOf(DWORD state) {
  uint8_t modifiers = 0;
  if ((state & SHIFT_PRESSED) != 0) modifiers |= kModShift;
  if ((state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0) {
    modifiers |= kModCtrl;
  }
  if ((state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0) {
    modifiers |= kModAlt;
  }
  return modifiers;
}

// AltGr arrives as right Alt with left Ctrl: a character of the layout,
// not a Ctrl or Alt variant.
bool isAltGr(DWORD state) {
  return (state & RIGHT_ALT_PRESSED) != 0 && (state & LEFT_CTRL_PRESSED) != 0;
}

uint16_t specialKey(const KEY_EVENT_RECORD& record, uint8_t modifiers) {
  const WORD vk = record.wVirtualKeyCode;
  const bool ctrl = (modifiers & kModCtrl) != 0;
  const bool alt = (modifiers & kModAlt) != 0;
  switch (vk) {
    case VK_ESCAPE:
      return alt && !ctrl ? kKeyAltEsc : kKeyEsc;
    case VK_RETURN:
      return ctrl ? kKeyCtrlJ : alt ? kKeyAltEnter : kKeyEnter;
    case VK_BACK:
      return ctrl ? kKeyCtrlBackspace : alt ? kKeyAltBackspace : kKeyBackspace;
    case VK_CANCEL:
      return kKeyCtrlC;
    default:
      break;
  }
  for (const VirtualKey& entry : kVirtualKeys) {
    if (entry.virtualKey == vk) return pcKeyWithModifiers(entry.key, modifiers);
  }
  return 0;
}

bool isSpecial(WORD vk) {
  if (vk == VK_ESCAPE || vk == VK_RETURN || vk == VK_BACK || vk == VK_CANCEL) {
    return true;
  }
  return std::any_of(
      std::begin(kVirtualKeys), std::end(kVirtualKeys),
      [vk](const VirtualKey& entry) { return entry.virtualKey == vk; });
}

// The scan code of the record, or the US keyboard's for an ASCII character
// when the record has none a PC keyboard has.
uint16_t scanFor(const KEY_EVENT_RECORD& record, uint8_t ascii) {
  const WORD scan = record.wVirtualScanCode;
  if (scan != 0 && scan <= kLastScanCode) return static_cast<uint16_t>(scan);
  if (ascii >= 0x20 && ascii < 0x7F) return sharedHost::asciiKey(ascii) >> 8;
  return 0;
}

// The letter or digit a virtual key stands for ('A'..'Z', '0'..'9'), as
// Ctrl and Alt combinations come without a character of their own.
uint8_t asciiOfVirtualKey(WORD vk) {
  if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) {
    return static_cast<uint8_t>(vk);
  }
  return 0;
}

// The keypad's digits, Num Lock on (VK_NUMPAD0..9) or off (the keypad's
// own arrows and pages, which have no ENHANCED_KEY).
bool isKeypadDigit(const KEY_EVENT_RECORD& record) {
  const WORD vk = record.wVirtualKeyCode;
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return true;
  if ((record.dwControlKeyState & ENHANCED_KEY) != 0) return false;
  constexpr WORD kKeypad[] = {VK_INSERT, VK_END,   VK_DOWN, VK_NEXT, VK_LEFT,
                              VK_CLEAR,  VK_RIGHT, VK_HOME, VK_UP,   VK_PRIOR};
  return std::find(std::begin(kKeypad), std::end(kKeypad), vk) !=
         std::end(kKeypad);
}

RecordKey key(uint16_t pcKey, uint16_t repeat) {
  return {RecordKey::kKey, pcKey, repeat};
}

}  // namespace

RecordKey keyOfRecord(const KEY_EVENT_RECORD& record) {
  const RecordKey none = {RecordKey::kNone, 0, 0};
  if (!record.bKeyDown) return none;
  const uint16_t repeat = std::max<uint16_t>(record.wRepeatCount, 1);
  const WORD vk = record.wVirtualKeyCode;
  const DWORD state = record.dwControlKeyState;
  const wchar_t ch = record.uChar.UnicodeChar;
  const bool altGr = isAltGr(state) && ch >= 0x20;
  const uint8_t modifiers = altGr ? 0 : modifiersOf(state);
  const bool ctrl = (modifiers & kModCtrl) != 0;
  const bool alt = (modifiers & kModAlt) != 0;

  if (std::find(std::begin(kShiftKeys), std::end(kShiftKeys), vk) !=
      std::end(kShiftKeys)) {
    return key(kKeyShiftOnly, repeat);
  }
  // Alt with the keypad's digits composes a character, which the Alt
  // release brings (KeyRecords): the digits type nothing, as on a PC.
  if (alt && !ctrl && isKeypadDigit(record)) return none;
  if (isSpecial(vk)) {
    const uint16_t pcKey = specialKey(record, modifiers);
    return pcKey == 0 ? none : key(pcKey, repeat);
  }
  if (ctrl && !alt) {
    if (ch >= 1 && ch < 0x20) {
      return key(sharedHost::controlKey(static_cast<uint8_t>(ch)), repeat);
    }
    if (vk == '2') return key(kKeyCtrl2, repeat);
    return none;
  }
  if (alt && !ctrl) {
    uint8_t ascii = asciiOfVirtualKey(vk);
    if (ascii == 0 && ch > 0x20 && ch < 0x7F) ascii = static_cast<uint8_t>(ch);
    if (ascii >= 'A' && ascii <= 'Z') ascii = static_cast<uint8_t>(ascii + 32);
    const uint16_t pcKey = ascii == 0 ? 0 : sharedHost::altKey(ascii);
    return pcKey == 0 ? none : key(pcKey, repeat);
  }
  if (ch < 0x20 || ch == 0x7F) return none;  // Ctrl+Alt, dead keys
  const int code = sharedHost::unicodeToCp437(static_cast<char32_t>(ch));
  if (code < 0) return {RecordKey::kRefused, 0, repeat};
  const uint8_t byte = static_cast<uint8_t>(code);
  return key(static_cast<uint16_t>(scanFor(record, byte) << 8 | byte), repeat);
}

RecordKey KeyRecords::take(const KEY_EVENT_RECORD& record) {
  const wchar_t ch = record.uChar.UnicodeChar;
  const bool alt = record.wVirtualKeyCode == VK_MENU;
  if (record.bKeyDown) {
    const RecordKey pcKey = keyOfRecord(record);
    if (alt) {
      typedSinceAlt_ = 0;
    } else if (pcKey.kind == RecordKey::kKey && ch != 0) {
      typedSinceAlt_ = ch;
    }
    return pcKey;
  }
  const RecordKey none = {RecordKey::kNone, 0, 0};
  if (!alt || ch < 0x20 || ch == 0x7F) return none;
  const bool typed = ch == typedSinceAlt_;
  typedSinceAlt_ = 0;
  if (typed) return none;
  const int code = sharedHost::unicodeToCp437(static_cast<char32_t>(ch));
  if (code < 0) return {RecordKey::kRefused, 0, 1};
  return key(static_cast<uint16_t>(code), 1);
}

}  // namespace windowsHost
