#include "hosts/terminal/key_decoder.h"

#include <string.h>

#include "hosts/terminal/cp437.h"

namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kDel = 0x7F;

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
    {kKeyLeft, kKeyLeft, 0x7300, 0x9B00},
    {kKeyRight, kKeyRight, 0x7400, 0x9D00},
    {kKeyHome, kKeyHome, 0x7700, 0x9700},
    {kKeyEnd, kKeyEnd, 0x7500, 0x9F00},
    {kKeyPgUp, kKeyPgUp, 0x8400, 0x9900},
    {kKeyPgDn, kKeyPgDn, 0x7600, 0xA100},
    {kKeyIns, kKeyIns, 0x9200, 0xA200},
    {kKeyDel, kKeyDel, 0x9300, 0xA300},
    {0x3B00, 0x5400, 0x5E00, 0x6800},  // F1
    {0x3C00, 0x5500, 0x5F00, 0x6900},
    {0x3D00, 0x5600, 0x6000, 0x6A00},
    {0x3E00, 0x5700, 0x6100, 0x6B00},
    {0x3F00, 0x5800, 0x6200, 0x6C00},
    {0x4000, 0x5900, 0x6300, 0x6D00},
    {0x4100, 0x5A00, 0x6400, 0x6E00},
    {0x4200, 0x5B00, 0x6500, 0x6F00},
    {0x4300, 0x5C00, 0x6600, 0x7000},
    {0x4400, 0x5D00, 0x6700, 0x7100},  // F10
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

uint16_t asciiKey(uint8_t ch) {
  return static_cast<uint16_t>(kAsciiScan[ch - 0x20] << 8 | ch);
}

// Control characters that are not Ctrl+letter with the letter's scan code.
struct ControlKey {
  uint8_t byte;
  uint16_t key;
};
constexpr ControlKey kControlKeys[] = {
    {0x00, 0x0300},        // Ctrl+@ (Ctrl+2 on a PC)
    {0x08, kKeyBackspace},  // ^H: some terminals send it for Backspace
    {0x09, kKeyTab},       {0x0A, kKeyCtrlJ},
    {0x0D, kKeyEnter},     {0x1C, 0x2B1C},  // Ctrl+Backslash
    {0x1D, 0x1B1D},                        // Ctrl+]
    {0x1E, 0x071E},                        // Ctrl+^
    {0x1F, 0x0C1F},                        // Ctrl+_
    {kDel, kKeyBackspace},
};

// Esc + a key typed quickly: the terminal's way of saying Alt. Letters are
// handled from kAsciiScan; these are the rest the PC keyboard has.
constexpr ControlKey kAltKeys[] = {
    {'1', 0x7800},  {'2', 0x7900},  {'3', 0x7A00},  {'4', 0x7B00},
    {'5', 0x7C00},  {'6', 0x7D00},  {'7', 0x7E00},  {'8', 0x7F00},
    {'9', 0x8000},  {'0', 0x8100},  {'-', 0x8200},  {'=', 0x8300},
    {'[', 0x1A00},  {']', 0x1B00},  {';', 0x2700},  {'\'', 0x2800},
    {'`', 0x2900},  {'\\', 0x2B00}, {',', 0x3300},  {'.', 0x3400},
    {'/', 0x3500},  {kDel, 0x0E00}, {0x08, 0x0E00}, {0x0D, 0x1C00},
    {0x09, 0xA500},
};

uint16_t altKey(uint8_t ch) {
  if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z')) {
    return static_cast<uint16_t>(asciiKey(ch) & 0xFF00);
  }
  for (const ControlKey& entry : kAltKeys) {
    if (entry.byte == ch) return entry.key;
  }
  return 0;
}

// The VT "CSI n ~" key numbers (also rxvt's "$", "^" and "@" endings).
// Numbers 25..34 are what rxvt and the Linux console send for Shift+F3..F10.
struct TildeKey {
  uint8_t number;
  uint16_t key;
  uint8_t modifiers;  // implied by the number itself
};
constexpr TildeKey kTildeKeys[] = {
    {1, kKeyHome, 0},         {2, kKeyIns, 0},          {3, kKeyDel, 0},
    {4, kKeyEnd, 0},          {5, kKeyPgUp, 0},         {6, kKeyPgDn, 0},
    {7, kKeyHome, 0},         {8, kKeyEnd, 0},          {11, 0x3B00, 0},
    {12, 0x3C00, 0},         {13, 0x3D00, 0},         {14, 0x3E00, 0},
    {15, 0x3F00, 0},         {17, 0x4000, 0},         {18, 0x4100, 0},
    {19, 0x4200, 0},         {20, 0x4300, 0},         {21, 0x4400, 0},
    {23, kKeyF11, 0},         {24, kKeyF12, 0},         {25, 0x3D00, kModShift},
    {26, 0x3E00, kModShift}, {28, 0x3F00, kModShift}, {29, 0x4000, kModShift},
    {31, 0x4100, kModShift}, {32, 0x4200, kModShift}, {33, 0x4300, kModShift},
    {34, 0x4400, kModShift},
};

// Final letters of "CSI 1 ; m X" and "SS3 X" keys.
struct LetterKey {
  uint8_t final;
  uint16_t key;
};
constexpr LetterKey kLetterKeys[] = {
    {'A', kKeyUp},   {'B', kKeyDown}, {'C', kKeyRight},    {'D', kKeyLeft},
    {'H', kKeyHome}, {'F', kKeyEnd},  {'P', 0x3B00},      {'Q', 0x3C00},
    {'R', 0x3D00},  {'S', 0x3E00},  {'Z', kKeyShiftTab},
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
// Larger numbers mean nothing to us; capping them keeps the sum in range.
constexpr uint16_t kParamCap = 9999;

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
  for (int i = 0; i < length; ++i) {
    uint8_t b = bytes[i];
    if (b >= '0' && b <= '9') {
      uint16_t& v = p.value[p.count - 1];
      v = static_cast<uint16_t>(v * 10 + (b - '0'));
      if (v > kParamCap) v = kParamCap;
    } else if (b == ';') {
      if (p.count == kMaxParams) {
        p.valid = false;
        return p;
      }
      ++p.count;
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

enum class Shape { kIncomplete, kComplete, kBroken };

// Where an escape sequence ends: CSI runs to a final byte 40h..7Eh (rxvt
// also ends on '$'), the Linux console's "CSI [ X" and SS3 "O X" take one
// final after optional parameters. A byte outside the sequence's alphabet
// breaks it.
Shape shapeOf(const uint8_t* seq, int length) {
  if (length < 3) return Shape::kIncomplete;
  uint8_t last = seq[length - 1];
  if (seq[1] == '[' && seq[2] == '[') {
    if (length == 3) return Shape::kIncomplete;
    return last >= 0x40 && last <= 0x7E ? Shape::kComplete : Shape::kBroken;
  }
  if (last >= 0x40 && last <= 0x7E) return Shape::kComplete;
  if (seq[1] == '[' && last == '$') return Shape::kComplete;
  if (last >= 0x20 && last <= 0x3F) return Shape::kIncomplete;
  return Shape::kBroken;
}

}  // namespace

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

bool KeyDecoder::addSequence(const char* bytes, uint16_t key) {
  if (bytes == nullptr || key == 0) return false;
  size_t length = strlen(bytes);
  if (length < 2 || length > kMaxSequence ||
      static_cast<uint8_t>(bytes[0]) != kEsc) {
    return false;
  }
  for (uint8_t i = 0; i < extraCount_; ++i) {
    Extra& e = extras_[i];
    if (e.length == length && memcmp(e.bytes, bytes, length) == 0) {
      return true;  // the first name for a string wins
    }
  }
  if (extraCount_ == kMaxExtraSequences) return false;
  Extra& e = extras_[extraCount_++];
  memcpy(e.bytes, bytes, length);
  e.length = static_cast<uint8_t>(length);
  e.key = key;
  return true;
}

void KeyDecoder::feed(const uint8_t* bytes, uint32_t count, uint32_t nowMs) {
  for (uint32_t i = 0; i < count; ++i) feedByte(bytes[i], nowMs);
}

void KeyDecoder::feedByte(uint8_t byte, uint32_t nowMs) {
  if (discarding_ && nowMs - pendingSinceMs_ >= kEscTimeoutMs) {
    discarding_ = false;  // a pause ends it: this is typing again
  }
  if (discarding_) {
    pendingSinceMs_ = nowMs;
    if (byte >= 0x20 && byte <= 0x7E) {
      discarding_ = byte < 0x40;
      return;
    }
    discarding_ = false;
  }
  if (pendingLength_ > 0) {
    escapeByte(byte, nowMs);
    return;
  }
  if (utf8Need_ > 0) {
    if ((byte & 0xC0) == 0x80) {
      utf8Byte(byte);
      return;
    }
    utf8Need_ = 0;  // a broken character is dropped; this byte starts anew
  }
  if (byte == kEsc) {
    pending_[0] = kEsc;
    pendingLength_ = 1;
    pendingSinceMs_ = nowMs;
  } else if (byte >= 0x80) {
    if (utf8_) {
      utf8Byte(byte);
    } else {
      codePoint(byte);
    }
  } else {
    plainByte(byte);
  }
}

void KeyDecoder::plainByte(uint8_t byte) {
  if (byte >= 0x20 && byte < kDel) {
    push(asciiKey(byte));
    return;
  }
  for (const ControlKey& entry : kControlKeys) {
    if (entry.byte == byte) {
      push(entry.key);
      return;
    }
  }
  // Ctrl+A..Ctrl+Z: the character code with the letter's scan code.
  uint16_t scan = asciiKey(static_cast<uint8_t>('A' + byte - 1)) & 0xFF00;
  push(static_cast<uint16_t>(scan | byte));
}

void KeyDecoder::utf8Byte(uint8_t byte) {
  if (utf8Need_ == 0) {
    if (byte >= 0xC2 && byte <= 0xDF) {
      utf8Need_ = 1;
      utf8Value_ = byte & 0x1Fu;
      utf8Min_ = 0x80;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
      utf8Need_ = 2;
      utf8Value_ = byte & 0x0Fu;
      utf8Min_ = 0x800;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
      utf8Need_ = 3;
      utf8Value_ = byte & 0x07u;
      utf8Min_ = 0x10000;
    }
    // Anything else cannot start a character and is dropped.
    return;
  }
  utf8Value_ = utf8Value_ << 6 | (byte & 0x3Fu);
  if (--utf8Need_ > 0) return;
  bool surrogate = utf8Value_ >= 0xD800 && utf8Value_ <= 0xDFFF;
  if (utf8Value_ >= utf8Min_ && utf8Value_ <= 0x10FFFF && !surrogate) {
    codePoint(utf8Value_);
  }
}

void KeyDecoder::codePoint(uint32_t cp) {
  int ch = unicodeToCp437(static_cast<char32_t>(cp));
  // Glyphs that stand for control codes (♥ is 03h) would act as Ctrl keys;
  // typed text never means that, so they are dropped like unmappable ones.
  if (ch < 0x20 || ch > 0xFF) return;
  push(static_cast<uint16_t>(ch));
}

int KeyDecoder::matchExtra(uint16_t& key) const {
  int result = 0;
  for (uint8_t i = 0; i < extraCount_; ++i) {
    const Extra& e = extras_[i];
    if (e.length < pendingLength_ ||
        memcmp(e.bytes, pending_, pendingLength_) != 0) {
      continue;
    }
    if (e.length == pendingLength_) {
      key = e.key;
      result |= 1;
    } else {
      result |= 2;
    }
  }
  return result;
}

void KeyDecoder::escapeByte(uint8_t byte, uint32_t nowMs) {
  pending_[pendingLength_++] = byte;
  pendingSinceMs_ = nowMs;

  uint16_t key = 0;
  int match = matchExtra(key);
  if (match == 1) {
    clearPending();
    push(key);
    return;
  }
  if (match != 0) return;  // a longer terminal string may follow

  if (pendingLength_ == 2) {
    if (byte == '[' || byte == 'O') return;
    clearPending();
    if (byte == kEsc) {
      // Esc Esc: the first was a lone Esc, the second may start a sequence.
      push(kKeyEsc);
      feedByte(byte, nowMs);
      return;
    }
    uint16_t alt = altKey(byte);
    if (alt != 0) {
      push(alt);
    } else {
      push(kKeyEsc);
      feedByte(byte, nowMs);
    }
    return;
  }

  switch (shapeOf(pending_, pendingLength_)) {
    case Shape::kComplete:
      key = decodeSequence();
      clearPending();
      if (key != 0) push(key);  // unknown sequences go whole
      return;
    case Shape::kBroken:
      // The sequence was cut short (a key typed into it, or garbage): drop
      // what came before and read this byte on its own.
      clearPending();
      feedByte(byte, nowMs);
      return;
    case Shape::kIncomplete:
      if (pendingLength_ == kMaxSequence) {
        // Longer than any key: skip the rest of it up to its final byte.
        clearPending();
        discarding_ = true;
      }
      return;
  }
}

uint16_t KeyDecoder::decodeSequence() const {
  const uint8_t final = pending_[pendingLength_ - 1];
  const bool csi = pending_[1] == '[';

  if (csi && pending_[2] == '[') {
    // Linux console F1..F5.
    if (final >= 'A' && final <= 'E') {
      return static_cast<uint16_t>(kKeyF1 + ((final - 'A') << 8));
    }
    return 0;
  }

  Params p = parseParams(pending_ + 2, pendingLength_ - 3);
  if (!p.valid || p.privateMarker) return 0;

  if (!csi) {
    // SS3: "O X", or "O m X" with the modifier alone (older xterms).
    uint8_t mods = p.count > 0 ? modifiersFrom(p.value[p.count - 1]) : 0;
    if (p.count > 1) return 0;
    if (final >= 'a' && final <= 'd') {
      return pcKeyWithModifiers(kRxvtArrows[final - 'a'], kModCtrl);
    }
    if (final == 'M') return kKeyEnter;  // keypad Enter
    uint16_t base = letterKey(final);
    if (base == 0) return 0;
    return pcKeyWithModifiers(base, mods);
  }

  if (final == '~' || final == '$' || final == '^' || final == '@') {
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

  if (final >= 'a' && final <= 'd') {
    if (p.count != 0) return 0;
    return kRxvtArrows[final - 'a'];
  }

  uint16_t base = letterKey(final);
  if (base == 0) return 0;
  if (base == kKeyShiftTab) return kKeyShiftTab;
  // "CSI X" or "CSI 1 ; m X". Anything else with these finals is not a key
  // (a cursor position report "CSI r ; c R" among them).
  // A modifier of 1 is no modifier, which xterm never sends: "CSI 1 ; 1 R"
  // is the cursor in the top left corner.
  if (p.count == 0) return base;
  if (p.count > 2 || p.value[0] > 1) return 0;
  if (p.count == 2 && p.value[1] < 2) return 0;
  return pcKeyWithModifiers(base, p.count == 2 ? modifiersFrom(p.value[1]) : 0);
}

void KeyDecoder::expire(uint32_t nowMs) {
  if (pendingLength_ == 0) return;
  if (nowMs - pendingSinceMs_ < kEscTimeoutMs) return;
  uint16_t key = 0;
  if ((matchExtra(key) & 1) == 0) {
    key = 0;
    if (pendingLength_ == 1) {
      key = kKeyEsc;
    } else if (pendingLength_ == 2) {
      key = altKey(pending_[1]);  // Alt+[ or Alt+O
    }
  }
  clearPending();
  if (key != 0) push(key);
}

bool KeyDecoder::deadline(uint32_t& atMs) const {
  if (pendingLength_ == 0) return false;
  atMs = pendingSinceMs_ + kEscTimeoutMs;
  return true;
}

void KeyDecoder::push(uint16_t key) {
  if (count_ == kQueueCapacity) return;
  queue_[(head_ + count_) % kQueueCapacity] = key;
  ++count_;
}

bool KeyDecoder::peek(uint16_t& key) const {
  if (count_ == 0) return false;
  key = queue_[head_];
  return true;
}

void KeyDecoder::pop() {
  if (count_ == 0) return;
  head_ = static_cast<uint16_t>((head_ + 1) % kQueueCapacity);
  --count_;
}

bool KeyDecoder::take(uint16_t& key) {
  if (!peek(key)) return false;
  pop();
  return true;
}

uint16_t KeyDecoder::room() const {
  uint32_t used = static_cast<uint32_t>(count_) + pendingLength_ + 1;
  return used >= kQueueCapacity ? 0
                                : static_cast<uint16_t>(kQueueCapacity - used);
}

bool findCursorReport(const uint8_t* bytes, uint32_t count, uint16_t& row,
                      uint16_t& col, uint32_t& start, uint32_t& end) {
  for (uint32_t i = 0; i + 1 < count; ++i) {
    if (bytes[i] != kEsc || bytes[i + 1] != '[') continue;
    uint32_t values[2] = {0, 0};
    int index = 0;
    bool digits = false;
    for (uint32_t j = i + 2; j < count; ++j) {
      uint8_t b = bytes[j];
      if (b >= '0' && b <= '9') {
        if (values[index] < kParamCap)
          values[index] = values[index] * 10 + static_cast<uint32_t>(b - '0');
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
