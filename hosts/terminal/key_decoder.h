// Terminal input bytes to PC keys (scan code << 8 | character).
//
// The terminal sends keys as bytes: plain characters, control characters,
// UTF-8 text and escape sequences (terminfo's key strings plus the common
// xterm, VT, rxvt and Linux-console forms). A sequence may arrive split over
// several reads, so an incomplete one stays buffered; a lone Esc can only be
// told from the start of a sequence by waiting, so it is reported once
// kEscTimeoutMs have passed without another byte.
//
//   KeyDecoder decoder;
//   decoder.addSequence(tigetstr("kcuu1"), kKeyUp);   // before the first feed
//   decoder.feed(bytes, count, nowMs);
//   decoder.expire(nowMs);
//   uint16_t key;
//   while (decoder.peek(key) && pcKeyDown(key)) decoder.pop();
#pragma once

#include <stdint.h>

#include "machine/machine.h"

// Modifier bits as xterm numbers them (its parameter is 1 + these bits).
constexpr uint8_t kModShift = 1;
constexpr uint8_t kModAlt = 2;
constexpr uint8_t kModCtrl = 4;

// The PC key for one of the keys above with modifiers, or 0 when the PC
// has no such key. Shift alone changes only Tab and the function keys, as
// on a PC's grey keys.
uint16_t pcKeyWithModifiers(uint16_t key, uint8_t modifiers);

// Finds the terminal's answer to a cursor position request (u7), "Esc [ row
// ; col R", among typed bytes. Gives the 1-based position and the span
// [start, end) of the answer so that the bytes around it stay typed input.
bool findCursorReport(const uint8_t* bytes, uint32_t count, uint16_t& row,
                      uint16_t& col, uint32_t& start, uint32_t& end);

class KeyDecoder {
 public:
  // How long a lone Esc waits for the rest of a sequence.
  static constexpr uint32_t kEscTimeoutMs = 25;
  // Longest escape sequence kept; anything longer is garbage and dropped.
  static constexpr uint8_t kMaxSequence = 32;
  // Terminal-specific key strings (terminfo); room for every name asked.
  static constexpr uint8_t kMaxExtraSequences = 64;
  // Decoded keys waiting for the BIOS buffer: enough for a pasted line of
  // any length the line editor takes, several times over.
  static constexpr uint16_t kQueueCapacity = 1024;

  // True for UTF-8 input (the default); false reads each byte of 80h and
  // above as Latin-1.
  void setUtf8(bool utf8) { utf8_ = utf8; }

  // Adds a key string that wins over the built-in forms. Only strings that
  // start with Esc and have more to them are taken (a terminal whose
  // kcub1 is ^H must not turn Backspace into Left). False when refused or
  // the table is full.
  bool addSequence(const char* bytes, uint16_t key);

  // Bytes read from the terminal at nowMs (a millisecond clock that may
  // wrap). Keys that do not fit in the queue are dropped; room() says how
  // many bytes can be fed without that happening.
  void feed(const uint8_t* bytes, uint32_t count, uint32_t nowMs);
  // Reports a pending lone Esc (or what the pending bytes mean on their
  // own) once kEscTimeoutMs have passed since its last byte.
  void expire(uint32_t nowMs);
  // When bytes are pending, the time at which expire() will act on them.
  bool deadline(uint32_t& atMs) const;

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

  void feedByte(uint8_t byte, uint32_t nowMs);
  void plainByte(uint8_t byte);
  void escapeByte(uint8_t byte, uint32_t nowMs);
  void utf8Byte(uint8_t byte);
  void codePoint(uint32_t cp);
  void push(uint16_t key);
  // Table look-up of the pending bytes: 0 none, 1 exact, 2 prefix of a
  // longer one, 3 both; `key` gets the exact match.
  int matchExtra(uint16_t& key) const;
  // What a structurally complete sequence means; 0 for nothing known.
  uint16_t decodeSequence() const;
  void clearPending() { pendingLength_ = 0; }

  // Terminal-specific key strings, checked before the built-in forms.
  Extra extras_[kMaxExtraSequences] = {};
  uint8_t extraCount_ = 0;

  // An escape sequence being read: its bytes so far (the first is Esc) and
  // when the last of them arrived.
  uint8_t pending_[kMaxSequence] = {};
  uint8_t pendingLength_ = 0;
  uint32_t pendingSinceMs_ = 0;
  // Skipping the rest of an over-long sequence up to its final byte.
  bool discarding_ = false;

  // A UTF-8 character being read: continuation bytes still expected, the
  // bits so far, and the least value its length may encode.
  uint8_t utf8Need_ = 0;
  uint32_t utf8Value_ = 0;
  uint32_t utf8Min_ = 0;
  bool utf8_ = true;

  // Decoded keys, oldest at head_.
  uint16_t queue_[kQueueCapacity] = {};
  uint16_t head_ = 0;
  uint16_t count_ = 0;
};
