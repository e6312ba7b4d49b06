// The tables of what terminals' key sequences mean, and their parsing with
// no state of its own: the key decoder's state machine
// (key_decoder.cpp) calls these as bytes come.
#include "hosts/terminal/key_sequences.h"

namespace terminalHost {

namespace keySequences {

using sharedHost::functionKey;
using sharedHost::kModAlt;
using sharedHost::kModCtrl;
using sharedHost::kModShift;
using sharedHost::pcKeyWithModifiers;

namespace {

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

}  // namespace terminalHost
