// The key decoder's state machine: bytes as they come, in the modes of
// key_decoder.h, with the character set's conversion and the queue of
// decoded keys. What a finished sequence means is key_sequences.cpp's.
#include "hosts/terminal/key_decoder.h"

#include <errno.h>
#include <string.h>

#include "hosts/shared/cp437.h"

namespace terminalHost {

using keySequences::endsOnDollar;
using keySequences::isFinal;
using keySequences::isX10MouseStart;
using keySequences::kX10MouseBytes;
using keySequences::sequenceKey;
using keySequences::Shape;
using keySequences::shapeOf;
using keySequences::startsString;
using sharedHost::altKey;
using sharedHost::asciiKey;
using sharedHost::controlKey;
using sharedHost::kDel;
using sharedHost::kModAlt;
using sharedHost::pcKeyWithModifiers;

namespace {

// ST, the string terminator, as an 8-bit control.
constexpr uint8_t kC1StringTerminator = 0x9C;
// UTF-8's lead byte for the C1 controls 80h..BFh.
constexpr uint8_t kUtf8C1Lead = 0xC2;
// Alt+Esc: only an enhanced keyboard reports it.
constexpr uint16_t kKeyAltEsc = 0x0100;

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
  push(byte >= 0x20 && byte < kDel ? asciiKey(byte) : controlKey(byte));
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
  int ch = cp > 0x10FFFF
               ? -1
               : sharedHost::unicodeToCp437(static_cast<char32_t>(cp));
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

}  // namespace terminalHost
