#include "hosts/terminal/key_decoder.h"

#include <errno.h>
#include <string.h>

#include "hosts/terminal/cp437.h"

namespace {

constexpr uint8_t kDel = 0x7F;
// ST, the string terminator, as an 8-bit control.
constexpr uint8_t kC1StringTerminator = 0x9C;
// UTF-8's lead byte for the C1 controls 80h..BFh.
constexpr uint8_t kUtf8C1Lead = 0xC2;
// Alt+Esc: only an enhanced keyboard reports it.
constexpr uint16_t kKeyAltEsc = 0x0100;

// F1..F12.
constexpr uint16_t functionKey(int n) {
  return n <= 10 ? static_cast<uint16_t>(kKeyF1 + ((n - 1) << 8))
                 : (n == 11 ? kKeyF11 : kKeyF12);
}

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

uint16_t asciiKey(uint8_t ch) {
  return static_cast<uint16_t>(kAsciiScan[ch - 0x20] << 8 | ch);
}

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
// clang-format on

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

enum class Shape {
  kIncomplete,
  kComplete,
  kKeyBefore,  // the bytes before the last one were a whole key
  kBroken,
};

bool isFinal(uint8_t byte) { return byte >= 0x40 && byte <= 0x7E; }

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
constexpr uint8_t kX10MouseBytes = 3;  // button, column, row

constexpr int kExact = 1;
constexpr int kLonger = 2;

// "UTF-8", "utf8", "UTF8", ...
bool namesUtf8(const char* codeset) {
  const char* want = "utf8";
  for (const char* c = codeset; *c != 0; ++c) {
    if (*c == '-' || *c == '_') continue;
    char lower = (*c >= 'A' && *c <= 'Z') ? static_cast<char>(*c + 32) : *c;
    if (*want == 0 || lower != *want) return false;
    ++want;
  }
  return *want == 0;
}

// Whether a byte on its own is (or begins) a character of the converter's
// charset; a C1 control is none. ISO 8859 reads 9Ch as ST itself.
bool hasCharacterAt(iconv_t converter, uint8_t byte) {
  char in[1] = {static_cast<char>(byte)};
  uint8_t out[16];
  char* inPtr = in;
  char* outPtr = reinterpret_cast<char*>(out);
  size_t inLeft = 1, outLeft = sizeof out;
  size_t result = iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft);
  int error = result == static_cast<size_t>(-1) ? errno : 0;
  iconv(converter, nullptr, nullptr, nullptr, nullptr);
  if (error != 0) return error == EINVAL;  // the lead byte of a character
  if (outLeft + 4 > sizeof out) return false;
  uint32_t cp = static_cast<uint32_t>(out[2]) << 8 | out[3];
  return cp < 0x80 || cp > 0x9F;
}

const iconv_t kNoConverter =
    reinterpret_cast<iconv_t>(static_cast<intptr_t>(-1));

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

KeyDecoder::~KeyDecoder() { closeConverter(); }

void KeyDecoder::closeConverter() {
  if (converter_ != nullptr) iconv_close(converter_);
  converter_ = nullptr;
}

bool KeyDecoder::setCharset(const char* codeset) {
  closeConverter();
  utf8Need_ = 0;
  charLength_ = 0;
  if (codeset != nullptr && namesUtf8(codeset)) {
    charset_ = Charset::kUtf8;
    c1StringTerminator_ = false;
    return true;
  }
  iconv_t converter =
      codeset == nullptr ? kNoConverter : iconv_open("UTF-32BE", codeset);
  if (converter == kNoConverter) {
    charset_ = Charset::kAsciiOnly;
    c1StringTerminator_ = true;
    return false;
  }
  converter_ = converter;
  charset_ = Charset::kConverted;
  c1StringTerminator_ = !hasCharacterAt(converter_, kC1StringTerminator);
  return true;
}

bool KeyDecoder::addSequence(const char* bytes, uint16_t key) {
  if (bytes == nullptr || key == 0) return false;
  size_t length = strlen(bytes);
  if (length < 2 || length > kMaxSequence ||
      static_cast<uint8_t>(bytes[0]) != kCharEsc) {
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
  expire(nowMs);  // a pause decides what the bytes before it were
  lastByteMs_ = nowMs;
  switch (mode_) {
    case Mode::kGround:
      groundByte(byte);
      return;
    case Mode::kEscape:
      escapeByte(byte);
      return;
    case Mode::kString:
      stringByte(byte);
      return;
    case Mode::kMouse:
      if (--mouseLeft_ == 0) mode_ = Mode::kGround;
      return;
    case Mode::kDiscard:
      discardByte(byte);
      return;
  }
}

void KeyDecoder::expire(uint32_t nowMs) {
  if (mode_ == Mode::kGround) return;
  if (nowMs - lastByteMs_ < kEscTimeoutMs) return;
  if (mode_ == Mode::kEscape) {
    expireEscape();
  } else {
    mode_ = Mode::kGround;  // a string or report cut off: dropped
  }
}

bool KeyDecoder::deadline(uint32_t& atMs) const {
  if (mode_ != Mode::kEscape) return false;
  atMs = lastByteMs_ + kEscTimeoutMs;
  return true;
}

uint32_t KeyDecoder::takeRefused() {
  uint32_t refused = refused_;
  refused_ = 0;
  return refused;
}

// --- Between keys -----------------------------------------------------------

void KeyDecoder::groundByte(uint8_t byte) {
  if (inCharacter()) {
    if (continuesCharacter(byte)) {
      characterByte(byte);
      return;
    }
    brokenCharacter();  // and this byte starts anew
  }
  if (byte == kCharEsc) {
    startEscape();
  } else if (byte < 0x80) {
    plainByte(byte);
  } else {
    characterByte(byte);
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

bool KeyDecoder::inCharacter() const {
  return utf8Need_ > 0 || charLength_ > 0;
}

bool KeyDecoder::continuesCharacter(uint8_t byte) const {
  if (charset_ == Charset::kUtf8) {
    return byte >= utf8Low_ && byte <= utf8High_;
  }
  // Second bytes of the East Asian charsets reach down into ASCII; only a
  // control byte certainly breaks a character.
  return byte >= 0x20 && byte != kDel;
}

void KeyDecoder::characterByte(uint8_t byte) {
  switch (charset_) {
    case Charset::kUtf8:
      utf8Byte(byte);
      return;
    case Charset::kConverted:
      convertedByte(byte);
      return;
    case Charset::kAsciiOnly:
      refuse();
      return;
  }
}

void KeyDecoder::utf8Byte(uint8_t byte) {
  if (utf8Need_ == 0) {
    utf8Lead(byte);
    return;
  }
  utf8Value_ = utf8Value_ << 6 | (byte & 0x3Fu);
  utf8Low_ = 0x80;
  utf8High_ = 0xBF;
  if (--utf8Need_ == 0) codePoint(utf8Value_);
}

void KeyDecoder::utf8Lead(uint8_t byte) {
  // The range of the second byte rules out overlong forms, surrogates and
  // values past U+10FFFF.
  struct Lead {
    uint8_t first, last, need, bits, low, high;
  };
  static constexpr Lead kLeads[] = {
      {0xC2, 0xDF, 1, 0x1F, 0x80, 0xBF}, {0xE0, 0xE0, 2, 0x0F, 0xA0, 0xBF},
      {0xE1, 0xEC, 2, 0x0F, 0x80, 0xBF}, {0xED, 0xED, 2, 0x0F, 0x80, 0x9F},
      {0xEE, 0xEF, 2, 0x0F, 0x80, 0xBF}, {0xF0, 0xF0, 3, 0x07, 0x90, 0xBF},
      {0xF1, 0xF3, 3, 0x07, 0x80, 0xBF}, {0xF4, 0xF4, 3, 0x07, 0x80, 0x8F},
  };
  for (const Lead& lead : kLeads) {
    if (byte < lead.first || byte > lead.last) continue;
    utf8Need_ = lead.need;
    utf8Value_ = byte & lead.bits;
    utf8Low_ = lead.low;
    utf8High_ = lead.high;
    return;
  }
  refuse();  // a continuation byte, or a lead that no character has
}

void KeyDecoder::convertedByte(uint8_t byte) {
  charBytes_[charLength_++] = byte;
  while (charLength_ > 0) {
    char* in = reinterpret_cast<char*>(charBytes_);
    size_t inLeft = charLength_;
    uint8_t out[16];
    char* outPtr = reinterpret_cast<char*>(out);
    size_t outLeft = sizeof out;
    size_t result = iconv(converter_, &in, &inLeft, &outPtr, &outLeft);
    int error = result == static_cast<size_t>(-1) ? errno : 0;
    size_t produced = (sizeof out - outLeft) / 4;
    for (size_t i = 0; i < produced; ++i) {
      const uint8_t* u = out + 4 * i;
      codePoint(static_cast<uint32_t>(u[0]) << 24 |
                static_cast<uint32_t>(u[1]) << 16 |
                static_cast<uint32_t>(u[2]) << 8 | u[3]);
    }
    size_t consumed = charLength_ - inLeft;
    memmove(charBytes_, charBytes_ + consumed, inLeft);
    charLength_ = static_cast<uint8_t>(inLeft);
    if (error == 0 || (error == E2BIG && consumed > 0)) continue;
    if (error == EINVAL && charLength_ < kMaxCharBytes) return;  // more to come
    // Not valid in the charset: the first byte is refused, the rest read
    // again.
    iconv(converter_, nullptr, nullptr, nullptr, nullptr);
    refuse();
    memmove(charBytes_, charBytes_ + 1, --charLength_);
  }
}

void KeyDecoder::brokenCharacter() {
  utf8Need_ = 0;
  charLength_ = 0;
  if (converter_ != nullptr) {
    iconv(converter_, nullptr, nullptr, nullptr, nullptr);
  }
  refuse();
}

void KeyDecoder::codePoint(uint32_t cp) {
  if (dropCharacter_) {
    dropCharacter_ = false;
    return;
  }
  if (cp >= 0x20 && cp < kDel) {
    push(asciiKey(static_cast<uint8_t>(cp)));
    return;
  }
  // Only what shows as itself is typed. Controls and the pictures that
  // stand for them (♥ is 03h) would act as Ctrl keys.
  int ch = cp > 0x10FFFF ? -1 : unicodeToCp437(static_cast<char32_t>(cp));
  if (ch < 0x80) {
    refuse();
    return;
  }
  push(static_cast<uint16_t>(ch));
}

void KeyDecoder::refuse() {
  if (dropCharacter_) {
    dropCharacter_ = false;  // it was dropped with its Alt anyway
    return;
  }
  if (refused_ < UINT32_MAX) ++refused_;
}

// --- Escape sequences -------------------------------------------------------

void KeyDecoder::startEscape() {
  pending_[0] = kCharEsc;
  pendingLength_ = 1;
  mode_ = Mode::kEscape;
}

bool KeyDecoder::finishEscape() {
  bool alt = altPrefix_;
  pendingLength_ = 0;
  altPrefix_ = false;
  stringEnding_ = false;
  mode_ = Mode::kGround;
  return alt;
}

// An Esc before a key's own sequence (rxvt's Alt+Up is Esc Esc [ A) adds
// Alt to it, where the PC has such a key.
void KeyDecoder::pushWithAlt(uint16_t key, bool alt) {
  if (alt && key != 0) {
    key = key == kKeyEsc ? kKeyAltEsc : pcKeyWithModifiers(key, kModAlt);
  }
  if (key != 0) push(key);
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
      result |= kExact;
    } else {
      result |= kLonger;
    }
  }
  return result;
}

void KeyDecoder::escapeByte(uint8_t byte) {
  pending_[pendingLength_++] = byte;
  if (stringEnding_ && pendingLength_ == 2 && byte == '\\') {
    finishEscape();  // ST
    return;
  }
  uint16_t key = 0;
  int match = matchExtra(key);
  if (match == kExact) {
    pushWithAlt(key, finishEscape());
    return;
  }
  if (match != 0) return;  // a longer terminal string may follow

  if (pendingLength_ == 2) {
    secondByte(byte);
  } else if (pendingLength_ == 3 && startsString(pending_[1])) {
    startString(byte);
  } else {
    sequenceByte(byte);
  }
}

void KeyDecoder::secondByte(uint8_t byte) {
  if (byte == '[' || byte == 'O' || startsString(byte)) return;  // more
  finishEscape();
  if (byte == kCharEsc) {
    // Esc Esc: Alt with whatever the second Esc starts.
    startEscape();
    altPrefix_ = true;
    return;
  }
  if (byte >= 0x80) {
    dropCharacter_ = true;  // Alt with a character: the PC has no such key
    groundByte(byte);
    return;
  }
  uint16_t key = altKey(byte);
  if (key != 0) push(key);
}

void KeyDecoder::sequenceByte(uint8_t byte) {
  switch (shapeOf(pending_, pendingLength_)) {
    case Shape::kComplete:
      completeSequence();
      return;
    case Shape::kKeyBefore: {
      uint16_t key = sequenceKey(pending_, pendingLength_ - 1);
      pushWithAlt(key, finishEscape());
      groundByte(byte);
      return;
    }
    case Shape::kBroken:
      // The sequence was cut short (a key typed into it, or garbage): drop
      // what came before and read this byte on its own.
      finishEscape();
      groundByte(byte);
      return;
    case Shape::kIncomplete:
      if (pendingLength_ == kMaxSequence) {
        // Longer than any key: skip the rest of it up to its final byte.
        finishEscape();
        mode_ = Mode::kDiscard;
      }
      return;
  }
}

void KeyDecoder::completeSequence() {
  if (isX10MouseStart(pending_, pendingLength_)) {
    finishEscape();
    mode_ = Mode::kMouse;
    mouseLeft_ = kX10MouseBytes;
    return;
  }
  uint16_t key = sequenceKey(pending_, pendingLength_);
  pushWithAlt(key, finishEscape());  // unknown sequences go whole
}

void KeyDecoder::expireEscape() {
  uint16_t key = 0;
  bool alt = altPrefix_;
  if ((matchExtra(key) & kExact) != 0) {
    // a terminal string that is also the start of a longer one
  } else if (pendingLength_ == 1) {
    // Alone, the Esc that ended a string was part of it.
    key = stringEnding_ ? 0 : kKeyEsc;
  } else if (pendingLength_ == 2) {
    key = altKey(pending_[1]);  // Alt+[, Alt+O, Alt+] ...: already Alt
    alt = false;
  } else if (endsOnDollar(pending_, pendingLength_)) {
    key = sequenceKey(pending_, pendingLength_);
  } else {
    key = 0;
  }
  finishEscape();
  pushWithAlt(key, alt);
}

// --- Strings and reports ----------------------------------------------------

void KeyDecoder::startString(uint8_t firstByte) {
  finishEscape();
  mode_ = Mode::kString;
  stringLength_ = 0;
  stringLast_ = 0;
  stringByte(firstByte);
}

void KeyDecoder::stringByte(uint8_t byte) {
  bool st = byte == kC1StringTerminator &&
            (charset_ == Charset::kUtf8 ? stringLast_ == kUtf8C1Lead
                                        : c1StringTerminator_);
  if (byte == kCharBell || st) {
    mode_ = Mode::kGround;
    return;
  }
  if (byte == kCharEsc) {
    // The start of ST, or of a key typed into a string that never ends.
    startEscape();
    stringEnding_ = true;
    return;
  }
  stringLast_ = byte;
  if (++stringLength_ == kMaxStringLength) mode_ = Mode::kGround;
}

void KeyDecoder::discardByte(uint8_t byte) {
  if (byte >= 0x20 && byte <= 0x7E) {
    if (isFinal(byte)) mode_ = Mode::kGround;
    return;
  }
  mode_ = Mode::kGround;  // a byte no sequence has: a key of its own
  groundByte(byte);
}

// --- The queue --------------------------------------------------------------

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
    if (bytes[i] != kCharEsc || bytes[i + 1] != '[') continue;
    uint32_t values[2] = {0, 0};
    int index = 0;
    bool digits = false;
    for (uint32_t j = i + 2; j < count; ++j) {
      uint8_t b = bytes[j];
      if (b >= '0' && b <= '9') {
        values[index] = withDigit(values[index], b);
        if (values[index] > kMaxParamValue) values[index] = kMaxParamValue;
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
