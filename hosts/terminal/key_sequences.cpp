// The tables of what keys' bytes mean, and the parsing of escape sequences
// with no state of its own: the key decoder's state machine
// (key_decoder.cpp) calls these as bytes come.
#include "hosts/terminal/key_sequences.h"

namespace keySequences {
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

// Esc + a key typed quickly: the terminal's way of saying Alt. Letters are
// handled from kAsciiScan; these are the rest the PC keyboard has. Alt with
// shifted punctuation has no code on a PC.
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

// The VT "CSI n ~" key numbers (also rxvt's "$", "^" and "@" endings).
// Numbers 25..34 are what rxvt and the Linux console send for Shift+F3..F10.
struct TildeKey {
  uint8_t number;
  uint16_t key;
  uint8_t modifiers;  // implied by the number itself
};
constexpr TildeKey kTildeKeys[] = {
    {1, kKeyHome, 0},
    {2, kKeyIns, 0},
    {3, kKeyDel, 0},
    {4, kKeyEnd, 0},
    {5, kKeyPgUp, 0},
    {6, kKeyPgDn, 0},
    {7, kKeyHome, 0},
    {8, kKeyEnd, 0},
    {11, functionKey(1), 0},
    {12, functionKey(2), 0},
    {13, functionKey(3), 0},
    {14, functionKey(4), 0},
    {15, functionKey(5), 0},
    {17, functionKey(6), 0},
    {18, functionKey(7), 0},
    {19, functionKey(8), 0},
    {20, functionKey(9), 0},
    {21, functionKey(10), 0},
    {23, kKeyF11, 0},
    {24, kKeyF12, 0},
    {25, functionKey(3), kModShift},
    {26, functionKey(4), kModShift},
    {28, functionKey(5), kModShift},
    {29, functionKey(6), kModShift},
    {31, functionKey(7), kModShift},
    {32, functionKey(8), kModShift},
    {33, functionKey(9), kModShift},
    {34, functionKey(10), kModShift},
};

// Final letters of "CSI 1 ; m X" and "SS3 X" keys.
struct LetterKey {
  uint8_t final;
  uint16_t key;
};
constexpr LetterKey kLetterKeys[] = {
    {'A', kKeyUp},         {'B', kKeyDown},       {'C', kKeyRight},
    {'D', kKeyLeft},       {'H', kKeyHome},       {'F', kKeyEnd},
    {'P', functionKey(1)}, {'Q', functionKey(2)}, {'R', functionKey(3)},
    {'S', functionKey(4)}, {'Z', kKeyShiftTab},
};
// rxvt: "CSI a..d" are Shift+arrows, "SS3 a..d" Ctrl+arrows.
constexpr uint16_t kRxvtArrows[4] = {kKeyUp, kKeyDown, kKeyRight, kKeyLeft};

uint16_t letterKey(uint8_t final) {
  for (const LetterKey& entry : kLetterKeys) {
    if (entry.final == final) return entry.key;
  }
  return 0;
}

// Parameters of a sequence: up to kMaxParams numbers separated by ';'.
constexpr int kMaxParams = 4;
// Larger numbers mean nothing to us. They are capped digit by digit, before
// they could wrap into a small one.
constexpr uint16_t kMaxParamValue = 9999;
// xterm's largest modifier parameter: 1 + Shift, Alt, Ctrl and Meta.
constexpr uint16_t kMaxModifierParam = 16;

uint32_t withDigit(uint32_t value, uint8_t digit) {
  uint32_t next = value * 10 + (digit - '0');
  return next > kMaxParamValue ? kMaxParamValue + 1 : next;
}

struct Params {
  uint16_t value[kMaxParams];
  int count;
  bool privateMarker;  // '<', '=', '>' or '?': a report, not a key
  bool valid;
};

Params parseParams(const uint8_t* bytes, int length) {
  Params p = {};
  p.valid = true;
  if (length == 0) return p;
  p.count = 1;
  for (int i = 0; i < length && p.valid; ++i) {
    uint8_t b = bytes[i];
    if (b >= '0' && b <= '9') {
      uint16_t& v = p.value[p.count - 1];
      uint32_t next = withDigit(v, b);
      p.valid = next <= kMaxParamValue;
      v = static_cast<uint16_t>(next);
    } else if (b == ';') {
      p.valid = p.count < kMaxParams;
      if (p.valid) ++p.count;
    } else if (b >= 0x3C && b <= 0x3F) {
      p.privateMarker = true;
    } else {
      p.valid = false;  // ':' sub-parameters and intermediates: not a key
    }
  }
  return p;
}

// xterm's modifier parameter: 1 + bits; Meta (8) counts as Alt.
uint8_t modifiersFrom(uint16_t parameter) {
  if (parameter < 2) return 0;
  uint16_t bits = static_cast<uint16_t>(parameter - 1);
  uint8_t mods = static_cast<uint8_t>(bits & (kModShift | kModAlt | kModCtrl));
  if ((bits & 8) != 0) mods |= kModAlt;
  return mods;
}

// Linux console F1..F5: "CSI [ A".."CSI [ E".
uint16_t linuxConsoleKey(uint8_t final) {
  if (final < 'A' || final > 'E') return 0;
  return functionKey(final - 'A' + 1);
}

// SS3: "O X", or "O m X" with the modifier alone (older xterms).
uint16_t ss3Key(const Params& p, uint8_t final) {
  if (p.count > 1) return 0;
  uint8_t mods = p.count > 0 ? modifiersFrom(p.value[0]) : 0;
  if (final >= 'a' && final <= 'd') {
    return pcKeyWithModifiers(kRxvtArrows[final - 'a'], kModCtrl);
  }
  if (final == 'M') return kKeyEnter;  // keypad Enter
  uint16_t base = letterKey(final);
  return base == 0 ? 0 : pcKeyWithModifiers(base, mods);
}

bool isTildeFinal(uint8_t final) {
  return final == '~' || final == '$' || final == '^' || final == '@';
}

// "CSI n ~" and "CSI n ; m ~"; rxvt says Shift, Ctrl and both with its
// other finals.
uint16_t tildeKey(const Params& p, uint8_t final) {
  if (p.count == 0 || p.count > 2) return 0;
  uint8_t mods = p.count == 2 ? modifiersFrom(p.value[1]) : 0;
  if (final == '$') mods |= kModShift;
  if (final == '^') mods |= kModCtrl;
  if (final == '@') mods |= kModCtrl | kModShift;
  for (const TildeKey& entry : kTildeKeys) {
    if (entry.number == p.value[0]) {
      return pcKeyWithModifiers(entry.key, mods | entry.modifiers);
    }
  }
  return 0;
}

// "CSI X" or "CSI 1 ; m X". Anything else with these finals is not a key
// (a cursor position report "CSI r ; c R" among them).
uint16_t csiLetterKey(const Params& p, uint8_t final) {
  if (final >= 'a' && final <= 'd') {
    return p.count == 0 ? kRxvtArrows[final - 'a'] : 0;
  }
  uint16_t base = letterKey(final);
  if (base == 0) return 0;
  if (base == kKeyShiftTab) return kKeyShiftTab;
  if (p.count == 0) return base;
  // A modifier of 1 is no modifier, which xterm never sends: "CSI 1 ; 1 R"
  // is the cursor in the top left corner.
  if (p.count > 2 || p.value[0] > 1) return 0;
  if (p.count == 2 && p.value[1] < 2) return 0;
  return pcKeyWithModifiers(base, p.count == 2 ? modifiersFrom(p.value[1]) : 0);
}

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

// The PC's code for Alt with `ch`, or 0 when it has none.
uint16_t altKey(uint8_t ch) {
  if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z')) {
    return static_cast<uint16_t>(asciiKey(ch) & 0xFF00);
  }
  for (const ControlKey& entry : kAltKeys) {
    if (entry.byte == ch) return entry.key;
  }
  return 0;
}

// The bytes after Esc that begin a string: OSC, DCS, SOS, PM and APC.
bool startsString(uint8_t byte) {
  return byte == ']' || byte == 'P' || byte == 'X' || byte == '^' ||
         byte == '_';
}

bool isFinal(uint8_t byte) { return byte >= 0x40 && byte <= 0x7E; }

// What a structurally complete sequence means; 0 for nothing known.
uint16_t sequenceKey(const uint8_t* seq, int length) {
  const uint8_t final = seq[length - 1];
  if (seq[1] == '[' && seq[2] == '[') return linuxConsoleKey(final);
  Params p = parseParams(seq + 2, length - 3);
  if (!p.valid || p.privateMarker) return 0;
  if (p.count == 2 && p.value[1] > kMaxModifierParam) return 0;
  if (seq[1] == 'O') return ss3Key(p, final);
  if (isTildeFinal(final)) return tildeKey(p, final);
  return csiLetterKey(p, final);
}

// Where an escape sequence of three bytes or more ends: CSI runs to a final
// byte 40h..7Eh, the Linux console's "CSI [ X" and SS3 "O X" take one final
// after optional parameters. rxvt ends some keys on '$', which is also the
// intermediate of a DECRQM reply "CSI … $ y": after '$' a final byte makes
// a reply, anything else leaves the key. A byte outside the sequence's
// alphabet breaks it.
Shape shapeOf(const uint8_t* seq, int length) {
  uint8_t last = seq[length - 1];
  if (seq[1] == '[' && seq[2] == '[') {
    if (length == 3) return Shape::kIncomplete;
    return isFinal(last) ? Shape::kComplete : Shape::kBroken;
  }
  if (seq[1] == '[' && length > 3 && seq[length - 2] == '$') {
    return isFinal(last) ? Shape::kComplete : Shape::kKeyBefore;
  }
  if (isFinal(last)) return Shape::kComplete;
  if (last >= 0x20 && last <= 0x3F) return Shape::kIncomplete;
  return Shape::kBroken;
}

// An rxvt key ending on '$', which waits to see whether a reply goes on.
bool endsOnDollar(const uint8_t* seq, int length) {
  return length > 3 && seq[1] == '[' && seq[length - 1] == '$';
}

bool isX10MouseStart(const uint8_t* seq, int length) {
  return length == 3 && seq[1] == '[' && seq[2] == 'M';
}

}  // namespace keySequences

uint16_t pcKeyWithModifiers(uint16_t key, uint8_t modifiers) {
  for (const keySequences::ModifiedKey& entry : keySequences::kModifiedKeys) {
    if (entry.plain != key) continue;
    if ((modifiers & kModCtrl) != 0) return entry.ctrl;
    if ((modifiers & kModAlt) != 0) return entry.alt;
    if ((modifiers & kModShift) != 0) return entry.shift;
    return entry.plain;
  }
  return 0;
}

bool findCursorReport(const uint8_t* bytes, uint32_t count, uint16_t& row,
                      uint16_t& col, uint32_t& start, uint32_t& end) {
  for (uint32_t i = 0; i + 1 < count; ++i) {
    if (bytes[i] != kCharEsc || bytes[i + 1] != '[') continue;
    uint32_t values[2] = {0, 0};
    int index = 0;
    bool digits = false;
    for (uint32_t j = i + 2; j < count; ++j) {
      uint8_t b = bytes[j];
      if (b >= '0' && b <= '9') {
        values[index] = keySequences::withDigit(values[index], b);
        if (values[index] > keySequences::kMaxParamValue) {
          values[index] = keySequences::kMaxParamValue;
        }
        digits = true;
      } else if (b == ';' && index == 0 && digits) {
        index = 1;
        digits = false;
      } else if (b == 'R' && index == 1 && digits) {
        row = static_cast<uint16_t>(values[0]);
        col = static_cast<uint16_t>(values[1]);
        start = i;
        end = j + 1;
        return true;
      } else {
        break;
      }
    }
  }
  return false;
}
