// Terminal input bytes to PC keys (scan code << 8 | character).
//
// The terminal sends keys as bytes: plain characters, control characters,
// text in the locale's character set and escape sequences (terminfo's key
// strings plus the common xterm, VT, rxvt and Linux-console forms). It also
// sends bytes that are no keys, and these are swallowed whole: replies to
// queries (OSC, DCS, APC, PM and SOS strings, DECRQM answers, device
// attributes, cursor reports) and mouse reports (X10, SGR, urxvt).
//
// Anything may arrive split over several reads, so an unfinished sequence
// stays buffered. A terminal writes a sequence in one go: a pause of
// kEscTimeoutMs ends whatever is unfinished. That is how a lone Esc is told
// from the start of a sequence (Esc, and Esc with [, O, ], P, X, ^ or _,
// which are also Alt keys, wait out the pause), and how a string whose end
// was lost gives way to typing again. A string ends at BEL or ST (Esc \;
// also the byte 9Ch in a character set that has no character there, and
// its two-byte form in UTF-8). It is also given up, nothing of it typed,
// at an Esc that does not begin ST (the Esc starts a new key, or is
// dropped on its own), and once kMaxStringLength bytes have been swallowed:
// no reply this program can meet is that long, so the bytes after them are
// read as keys again.
//
// Typed text becomes code page 437. A character that the code page cannot
// show as itself (€, or β whose byte shows ß), a byte that is not valid in
// the character set, and a picture that would type a control code are
// refused: not typed, and counted for takeRefused() so that the host rings
// the bell, as for a key without a function.
//
//   KeyDecoder decoder;
//   decoder.setCharset(nl_langinfo(CODESET));
//   decoder.addSequence(tigetstr("kcuu1"), kKeyUp);   // before the first feed
//   decoder.feed(bytes, count, nowMs);
//   decoder.expire(nowMs);
//   if (decoder.takeRefused() > 0) ring the bell;
//   uint16_t key;
//   while (decoder.peek(key) && pcKeyDown(key)) decoder.pop();
#pragma once

#include <iconv.h>
#include <stdint.h>

#include "hosts/terminal/key_sequences.h"
#include "machine/emulated/emulated_machine.h"

namespace terminalHost {

class KeyDecoder {
 public:
  // How long an unfinished sequence waits for its next byte.
  static constexpr uint32_t kEscTimeoutMs = 25;
  // Longest escape sequence kept; anything longer is garbage and dropped.
  static constexpr uint8_t kMaxSequence = 32;
  // Most bytes of one string (OSC, DCS, APC, PM, SOS) swallowed.
  static constexpr uint16_t kMaxStringLength = 4096;
  // Terminal-specific key strings (terminfo); room for every name asked.
  static constexpr uint8_t kMaxExtraSequences = 64;
  // Decoded keys waiting for the BIOS buffer: enough for a pasted line of
  // any length the line editor takes, several times over.
  static constexpr uint16_t kQueueCapacity = 1024;

  KeyDecoder() = default;
  ~KeyDecoder();
  KeyDecoder(const KeyDecoder&) = delete;
  KeyDecoder& operator=(const KeyDecoder&) = delete;

  // The character set typed text comes in, named as nl_langinfo(CODESET)
  // names it. UTF-8 (the default) is read here, any other through iconv.
  // False when iconv does not know the name (or it is null): then only
  // ASCII is typed and every other byte refused.
  bool setCharset(const char* codeset);

  // Adds a key string that wins over the built-in forms. Only strings that
  // start with Esc and have more to them are taken (a terminal whose
  // kcub1 is ^H must not turn Backspace into Left). False when refused or
  // the table is full.
  bool addSequence(const char* bytes, uint16_t key);

  // Bytes read from the terminal at nowMs (a millisecond clock that may
  // wrap, never going back). Keys that do not fit in the queue are dropped;
  // room() says how many bytes can be fed without that happening. How the
  // bytes are split over calls makes no difference.
  void feed(const uint8_t* bytes, uint32_t count, uint32_t nowMs);
  // Acts on a pause: reports a pending lone Esc (or what the pending bytes
  // mean on their own) and gives up an unfinished string or report, once
  // kEscTimeoutMs have passed since the last byte. feed() does the same
  // first, so calling this only decides when a lone Esc is reported.
  void expire(uint32_t nowMs);
  // When bytes that may still become a key are pending, the time at which
  // expire() will act on them.
  bool deadline(uint32_t& atMs) const;

  // Characters refused since the last call; the host rings the bell once
  // when this is not 0.
  uint32_t takeRefused();

  // The oldest decoded key, left in the queue.
  bool peek(uint16_t& key) const;
  // Removes the oldest decoded key.
  void pop();
  // Takes the oldest decoded key.
  bool take(uint16_t& key);
  uint16_t queued() const { return count_; }
  // Bytes that can be fed without losing a key.
  uint16_t room() const;

 private:
  struct Extra {
    uint8_t bytes[kMaxSequence];
    uint8_t length;
    uint16_t key;
  };

  // What the bytes read so far are in the middle of.
  enum class Mode : uint8_t {
    kGround,   // between keys (perhaps inside a multi-byte character)
    kEscape,   // an escape sequence, in pending_
    kString,   // the body of an OSC, DCS, APC, PM or SOS string
    kMouse,    // the three raw bytes of an X10 mouse report
    kDiscard,  // the rest of an over-long sequence, up to its final byte
  };
  enum class Charset : uint8_t { kUtf8, kConverted, kAsciiOnly };

  void feedByte(uint8_t byte, uint32_t nowMs);

  // Between keys: plain bytes, control characters and text.
  void groundByte(uint8_t byte);
  void plainByte(uint8_t byte);
  bool inCharacter() const;
  bool continuesCharacter(uint8_t byte) const;
  void characterByte(uint8_t byte);
  void utf8Byte(uint8_t byte);
  void utf8Lead(uint8_t byte);
  void convertedByte(uint8_t byte);
  void brokenCharacter();
  void codePoint(uint32_t cp);
  void refuse();

  // Escape sequences.
  void startEscape();
  void escapeByte(uint8_t byte);
  void secondByte(uint8_t byte);
  void sequenceByte(uint8_t byte);
  void completeSequence();
  void expireEscape();
  // Ends the escape sequence; true when an Esc Esc asked for Alt.
  bool finishEscape();
  void pushWithAlt(uint16_t key, bool alt);
  // Table look-up of the pending bytes: 0 none, kExact, kLonger or both;
  // `key` gets the exact match.
  int matchExtra(uint16_t& key) const;

  // Strings and reports.
  void startString(uint8_t firstByte);
  void stringByte(uint8_t byte);
  void discardByte(uint8_t byte);

  void push(uint16_t key);
  void closeConverter();

  // Terminal-specific key strings, checked before the built-in forms.
  Extra extras_[kMaxExtraSequences] = {};
  uint8_t extraCount_ = 0;

  Mode mode_ = Mode::kGround;
  uint32_t lastByteMs_ = 0;  // when the last byte arrived

  // An escape sequence being read (the first byte is Esc).
  uint8_t pending_[kMaxSequence] = {};
  uint8_t pendingLength_ = 0;
  bool altPrefix_ = false;     // it came after an Esc that meant Alt
  bool stringEnding_ = false;  // its Esc ended a string: Esc \ is ST

  // A string being swallowed: its bytes so far and the last of them.
  uint16_t stringLength_ = 0;
  uint8_t stringLast_ = 0;
  // X10 mouse report bytes still to come.
  uint8_t mouseLeft_ = 0;

  // The character set, and whether a lone 9Ch is ST in it.
  Charset charset_ = Charset::kUtf8;
  bool c1StringTerminator_ = false;
  iconv_t converter_ = nullptr;  // kConverted: to UTF-32BE
  // A UTF-8 character being read: continuation bytes still expected, the
  // bits so far, and the range the next byte must lie in.
  uint8_t utf8Need_ = 0;
  uint32_t utf8Value_ = 0;
  uint8_t utf8Low_ = 0;
  uint8_t utf8High_ = 0;
  // A character in another charset being read: its bytes so far.
  static constexpr uint8_t kMaxCharBytes = 8;
  uint8_t charBytes_[kMaxCharBytes] = {};
  uint8_t charLength_ = 0;
  // The next character came with Alt, which the PC has no key for.
  bool dropCharacter_ = false;
  uint32_t refused_ = 0;

  // Decoded keys, oldest at head_.
  uint16_t queue_[kQueueCapacity] = {};
  uint16_t head_ = 0;
  uint16_t count_ = 0;
};

}  // namespace terminalHost
