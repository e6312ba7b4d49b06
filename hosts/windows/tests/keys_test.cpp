// Key records as the console sends them, to the PC keys the BIOS buffers.
#include "hosts/windows/keys.h"

#include <gtest/gtest.h>

#include <vector>

#include "machine/machine.h"

namespace windowsHost {
namespace {

constexpr DWORD kShift = SHIFT_PRESSED;
constexpr DWORD kCtrl = LEFT_CTRL_PRESSED;
constexpr DWORD kAlt = LEFT_ALT_PRESSED;
constexpr DWORD kAltGr = RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED;
constexpr DWORD kEnhanced = ENHANCED_KEY;

KEY_EVENT_RECORD down(WORD virtualKey, WORD scan, wchar_t ch, DWORD state = 0,
                      WORD repeat = 1) {
  KEY_EVENT_RECORD record = {};
  record.bKeyDown = TRUE;
  record.wRepeatCount = repeat;
  record.wVirtualKeyCode = virtualKey;
  record.wVirtualScanCode = scan;
  record.uChar.UnicodeChar = ch;
  record.dwControlKeyState = state;
  return record;
}

struct KeyCase {
  const char* what;
  KEY_EVENT_RECORD record;
  uint16_t key;
};

TEST(WindowsKeys, RecordsGiveThePcKeys) {
  const KeyCase cases[] = {
      {"a", down('A', 0x1E, L'a'), 0x1E61},
      {"A with Shift", down('A', 0x1E, L'A', kShift), 0x1E41},
      {"digit 7 on the keypad keeps its scan code",
       down(VK_NUMPAD7, 0x47, L'7'), 0x4737},
      {"space", down(VK_SPACE, 0x39, L' '), 0x3920},
      {"colon (Shift+;)", down(VK_OEM_1, 0x27, L':', kShift), 0x273A},
      {"no scan code: the US keyboard's", down(0, 0, L'x'), 0x2D78},
      {"e acute as code page 437", down(0, 0x12, L'\u00E9'), 0x1282},
      {"AltGr character of a layout", down('Q', 0x10, L'@', kAltGr), 0x1040},
      {"Enter", down(VK_RETURN, 0x1C, L'\r'), kKeyEnter},
      {"keypad Enter", down(VK_RETURN, 0x1C, L'\r', kEnhanced), kKeyEnter},
      {"Ctrl+Enter", down(VK_RETURN, 0x1C, L'\n', kCtrl), kKeyCtrlJ},
      {"Esc", down(VK_ESCAPE, 0x01, 0x1B), kKeyEsc},
      {"Backspace", down(VK_BACK, 0x0E, 0x08), kKeyBackspace},
      {"Ctrl+Backspace", down(VK_BACK, 0x0E, 0x7F, kCtrl), 0x0E7F},
      {"Tab", down(VK_TAB, 0x0F, L'\t'), kKeyTab},
      {"Shift+Tab", down(VK_TAB, 0x0F, L'\t', kShift), kKeyShiftTab},
      {"Ctrl+C", down('C', 0x2E, 3, kCtrl), 0x2E03},
      {"Ctrl+Break", down(VK_CANCEL, 0x46, 0, kCtrl | kEnhanced), 0x2E03},
      {"Ctrl+A", down('A', 0x1E, 1, kCtrl), 0x1E01},
      {"Ctrl+2 types NUL", down('2', 0x03, 0, kCtrl), 0x0300},
      {"Alt+X", down('X', 0x2D, L'x', kAlt), 0x2D00},
      {"Alt+1", down('1', 0x02, L'1', kAlt), 0x7800},
      {"Up", down(VK_UP, 0x48, 0, kEnhanced), kKeyUp},
      {"keypad Up (Num Lock off)", down(VK_UP, 0x48, 0), kKeyUp},
      {"Ctrl+Left", down(VK_LEFT, 0x4B, 0, kCtrl | kEnhanced), kKeyCtrlLeft},
      {"Ctrl+End", down(VK_END, 0x4F, 0, kCtrl | kEnhanced), kKeyCtrlEnd},
      {"Home", down(VK_HOME, 0x47, 0, kEnhanced), kKeyHome},
      {"Delete", down(VK_DELETE, 0x53, 0, kEnhanced), kKeyDel},
      {"Insert", down(VK_INSERT, 0x52, 0, kEnhanced), kKeyIns},
      {"F1", down(VK_F1, 0x3B, 0), kKeyF1},
      {"F10", down(VK_F10, 0x44, 0), kKeyF10},
      {"Shift+F1", down(VK_F1, 0x3B, 0, kShift), 0x5400},
      {"Alt+F12", down(VK_F12, 0x58, 0, kAlt), 0x8C00},
      {"Shift alone types nothing", down(VK_SHIFT, 0x2A, 0, kShift),
       kKeyShiftOnly},
      {"Caps Lock alone types nothing", down(VK_CAPITAL, 0x3A, 0),
       kKeyShiftOnly},
  };
  for (const KeyCase& c : cases) {
    const RecordKey key = keyOfRecord(c.record);
    EXPECT_EQ(key.kind, RecordKey::kKey) << c.what;
    EXPECT_EQ(key.key, c.key) << c.what << ": " << std::hex << key.key;
    EXPECT_EQ(key.repeat, 1) << c.what;
  }
}

TEST(WindowsKeys, KeyUpsAndKeysThePcHasNotAreNothing) {
  KEY_EVENT_RECORD up = down('A', 0x1E, L'a');
  up.bKeyDown = FALSE;
  const KEY_EVENT_RECORD nothing[] = {
      up,
      down(VK_VOLUME_UP, 0, 0),          // no PC key
      down('Q', 0x10, 0, kCtrl),         // Ctrl+Q gives 0x11: kept below
      down('X', 0x2D, 0, kCtrl | kAlt),  // Ctrl+Alt+X
      down(VK_OEM_PLUS, 0x0D, 0, kAlt),  // Alt with no character
  };
  EXPECT_EQ(keyOfRecord(nothing[0]).kind, RecordKey::kNone);
  EXPECT_EQ(keyOfRecord(nothing[1]).kind, RecordKey::kNone);
  EXPECT_EQ(keyOfRecord(nothing[2]).kind, RecordKey::kNone);
  EXPECT_EQ(keyOfRecord(nothing[3]).kind, RecordKey::kNone);
  EXPECT_EQ(keyOfRecord(nothing[4]).kind, RecordKey::kNone);
}

TEST(WindowsKeys, ACharacterThePcCannotShowIsRefused) {
  const RecordKey euro = keyOfRecord(down(0, 0x12, L'\u20AC', kAltGr));
  EXPECT_EQ(euro.kind, RecordKey::kRefused);
  const RecordKey cyrillic = keyOfRecord(down('F', 0x21, L'\u0430'));
  EXPECT_EQ(cyrillic.kind, RecordKey::kRefused);
}

TEST(WindowsKeys, TheRepeatCountIsKept) {
  const RecordKey held = keyOfRecord(down('A', 0x1E, L'a', 0, 5));
  EXPECT_EQ(held.key, 0x1E61);
  EXPECT_EQ(held.repeat, 5);
  // A record that says 0 still stands for one key-down.
  EXPECT_EQ(keyOfRecord(down('A', 0x1E, L'a', 0, 0)).repeat, 1);
}

KEY_EVENT_RECORD up(WORD virtualKey, WORD scan, wchar_t ch, DWORD state = 0) {
  KEY_EVENT_RECORD record = down(virtualKey, scan, ch, state);
  record.bKeyDown = FALSE;
  return record;
}

// Alt+Numpad as the console sends it: Alt down, each keypad key down and
// up with Alt held, and the composed character on the Alt release.
std::vector<KEY_EVENT_RECORD> altNumpad(const std::vector<WORD>& keys,
                                        wchar_t composed) {
  std::vector<KEY_EVENT_RECORD> records = {down(VK_MENU, 0x38, 0, kAlt)};
  for (const WORD vk : keys) {
    records.push_back(down(vk, 0x52, 0, kAlt));
    records.push_back(up(vk, 0x52, 0, kAlt));
  }
  records.push_back(up(VK_MENU, 0x38, composed));
  return records;
}

constexpr uint16_t kRefusedMark = 0xFFFF;

TEST(WindowsKeys, CharactersThatComeOnTheAltReleaseAreTyped) {
  const struct {
    const char* what;
    std::vector<KEY_EVENT_RECORD> records;
    std::vector<uint16_t> keys;  // kRefusedMark: the bell
  } cases[] = {
      {"Alt+Numpad 0233 types e acute, scan code 0 as on a PC",
       altNumpad({VK_NUMPAD0, VK_NUMPAD2, VK_NUMPAD3, VK_NUMPAD3}, L'\u00E9'),
       {kKeyShiftOnly, 0x0082}},
      {"the same with Num Lock off: the keypad's arrows type nothing",
       altNumpad({VK_INSERT, VK_DOWN, VK_NEXT, VK_NEXT}, L'\u00E9'),
       {kKeyShiftOnly, 0x0082}},
      {"a pasted character the layout has not",
       altNumpad({VK_NUMPAD1, VK_NUMPAD7, VK_NUMPAD1}, L'\u00BD'),
       {kKeyShiftOnly, 0x00AB}},
      {"a pasted character the PC cannot show rings the bell",
       altNumpad({VK_NUMPAD1}, L'\u20AC'),
       {kKeyShiftOnly, kRefusedMark}},
      {"a key-up repeats no key-down's character",
       {down('A', 0x1E, L'a'), up('A', 0x1E, L'a')},
       {0x1E61}},
      {"the release of a key pressed before the start types nothing",
       {up(VK_RETURN, 0x1C, L'\r')},
       {}},
      {"a character a key-down gave is not typed again on the Alt release",
       {down(VK_MENU, 0x38, 0, kAlt), down(VK_PACKET, 0, L'\u00E9'),
        up(VK_PACKET, 0, L'\u00E9'), up(VK_MENU, 0x38, L'\u00E9')},
       {kKeyShiftOnly, 0x0082}},
      {"Alt+X stays Alt+X; an Alt release without a character is nothing",
       {down(VK_MENU, 0x38, 0, kAlt), down('X', 0x2D, L'x', kAlt),
        up('X', 0x2D, L'x', kAlt), up(VK_MENU, 0x38, 0)},
       {kKeyShiftOnly, 0x2D00}},
      {"Alt+Up from the arrow keys is still a key",
       {down(VK_MENU, 0x38, 0, kAlt), down(VK_UP, 0x48, 0, kAlt | kEnhanced),
        up(VK_MENU, 0x38, 0)},
       {kKeyShiftOnly, 0x9800}},
  };
  for (const auto& c : cases) {
    KeyRecords records;
    std::vector<uint16_t> keys;
    for (const KEY_EVENT_RECORD& record : c.records) {
      const RecordKey key = records.take(record);
      if (key.kind == RecordKey::kKey) keys.push_back(key.key);
      if (key.kind == RecordKey::kRefused) keys.push_back(kRefusedMark);
    }
    EXPECT_EQ(keys, c.keys) << c.what;
  }
}

}  // namespace
}  // namespace windowsHost
