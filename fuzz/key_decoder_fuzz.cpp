// Drives the terminal's key decoder and checks two things it promises:
//
// 1. How bytes are split over reads, and whether the host's poll calls
//    expire() between them, makes no difference: any bytes, fed in chunks
//    at chosen times, give the same keys and refusals as the same bytes fed
//    one at a time with expire() after each.
// 2. No key comes from a complete reply or report: keys with complete OSC,
//    DCS, APC, PM and SOS strings, mouse reports, DECRQM replies and device
//    attributes between them give the keys of the keys alone.
//
// FuzzInput: the first byte picks the check and the character set. Check 1
// reads chunks: a control byte (length, expire() before and after), a gap
// byte and the chunk's bytes. Check 2 reads tokens: an operation byte
// choosing a key from a table, a printable character or a generated reply,
// a gap byte, and for a reply its bytes and how they are split in time.
// Missing bytes read as 0. A difference prints both outcomes and aborts.

#include <stddef.h>
#include <stdint.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "hosts/terminal/key_decoder.h"

using terminalHost::KeyDecoder;

namespace {

constexpr uint32_t kTimeout = KeyDecoder::kEscTimeoutMs;

// Time between two reads: mostly none or less than the Esc timeout, often
// right at it, sometimes long.
uint32_t gapFrom(uint8_t g) {
  const uint32_t value = g >> 2;
  switch (g & 3) {
    case 0:
      return 0;
    case 1:
      return value % kTimeout;
    case 2:
      return kTimeout - 1 + value % 3;
    default:
      return value * 8;
  }
}

struct Outcome {
  std::vector<uint16_t> keys;
  uint32_t refused = 0;

  bool operator==(const Outcome& other) const {
    return keys == other.keys && refused == other.refused;
  }
};

void drain(KeyDecoder& decoder, Outcome& outcome) {
  uint16_t key = 0;
  while (decoder.take(key)) outcome.keys.push_back(key);
  outcome.refused += decoder.takeRefused();
}

void print(const char* name, const Outcome& outcome) {
  std::fprintf(stderr, "%s: %u refused, keys", name, outcome.refused);
  for (uint16_t key : outcome.keys) std::fprintf(stderr, " %04X", key);
  std::fprintf(stderr, "\n");
}

void expectSame(const char* check, const Outcome& a, const char* aName,
                const Outcome& b, const char* bName) {
  if (a == b) return;
  std::fprintf(stderr, "%s differ\n", check);
  print(aName, a);
  print(bName, b);
  std::abort();
}

const char* const kCharsets[] = {"UTF-8", "ISO-8859-1", "EUC-JP",
                                 "ANSI_X3.4-1968"};

// Key strings a terminfo entry adds, one a prefix of another.
void addTerminalStrings(KeyDecoder& decoder) {
  decoder.addSequence("\x1b[G", kKeyHome);
  decoder.addSequence("\x1bOw", kKeyEnd);
  decoder.addSequence("\x1b[2", kKeyIns);
  decoder.addSequence("\x1b[2;5~", kKeyDel);
}

// --- 1. Chunking ------------------------------------------------------------

void checkChunking(FuzzInput& in, const char* charset) {
  KeyDecoder chunked, single;
  chunked.setCharset(charset);
  single.setCharset(charset);
  if ((in.byte() & 1) != 0) {
    addTerminalStrings(chunked);
    addTerminalStrings(single);
  }
  // Start anywhere on the millisecond clock, wrapping included.
  uint32_t now = static_cast<uint32_t>(in.byte()) << 24 | 0xFFFF00u;
  Outcome a, b;
  uint8_t chunk[64];
  while (!in.empty()) {
    const uint8_t control = in.byte();
    now += gapFrom(in.byte());
    size_t length = 1 + (control & 0x3F);
    for (size_t i = 0; i < length; ++i) chunk[i] = in.byte();
    if ((control & 0x80) != 0) chunked.expire(now);
    chunked.feed(chunk, static_cast<uint32_t>(length), now);
    if ((control & 0x40) != 0) chunked.expire(now);
    drain(chunked, a);
    for (size_t i = 0; i < length; ++i) {
      single.feed(&chunk[i], 1, now);
      single.expire(now);
      drain(single, b);
    }
  }
  now += kTimeout;
  chunked.expire(now);
  single.expire(now);
  drain(chunked, a);
  drain(single, b);
  expectSame("chunked and byte-by-byte", a, "chunked", b, "byte by byte");
}

// --- 2. Replies between keys ------------------------------------------------

struct KeyToken {
  const char* bytes;
  bool undecided;  // needs a pause to be a key on its own
};

constexpr KeyToken kKeys[] = {
    {"a", false},          {"Z", false},         {" ", false},
    {"~", false},          {"\r", false},        {"\t", false},
    {"\x7f", false},       {"\x03", false},      {"\x1b[A", false},
    {"\x1b[1;5D", false},  {"\x1bOP", false},    {"\x1b[15;2~", false},
    {"\x1b[3~", false},    {"\x1b[Z", false},    {"\x1b[[A", false},
    {"\x1bOd", false},     {"\x1b[3^", false},   {"\x1b[G", false},
    {"\x1bOw", false},     {"\x1b[2;5~", false}, {"\x1bq", false},
    {"\x1b ", false},      {"\x1b!", false},     {"\x1b\r", false},
    {"\x1b\x1b[A", false}, {"\x1b[1;3B", false}, {"\x1b", true},
    {"\x1b[", true},       {"\x1bO", true},      {"\x1b]", true},
    {"\x1bP", true},       {"\x1b^", true},      {"\x1b\x1b", true},
    {"\x1b[23$", true},    {"\x1b[2", true},  // a terminal string, and the
                                              // start of a longer one
};
constexpr size_t kKeyCount = sizeof kKeys / sizeof kKeys[0];

// Text in each character set: typed, refused, and with Alt.
const char* const kUtf8Text[] = {"\xc3\xa9", "\xe2\x95\x94", "\xe2\x82\xac",
                                 "\xce\xb2", "\x1b\xc3\xa9", "\xc3\x9c"};
const char* const kLatin1Text[] = {"\xe9",     "\xa3", "\xa4",
                                   "\x1b\xe9", "\xdc", "\x9c"};
constexpr size_t kTextCount = 6;

// A decimal number of up to five digits.
std::string number(FuzzInput& in) {
  const uint8_t digits = 1 + in.byte() % 5;
  std::string text;
  for (uint8_t i = 0; i < digits; ++i) {
    text += static_cast<char>('0' + in.byte() % 10);
  }
  return text;
}

// A complete reply or report as a terminal sends it.
std::string makeReply(FuzzInput& in, bool utf8) {
  const uint8_t kind = in.byte();
  switch (kind % 10) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4: {
      static const char kIntroducers[] = "]P_^X";
      std::string reply = "\x1b";
      reply += kIntroducers[kind % 5];
      // Mostly short; now and then near the longest a string may be.
      size_t length = in.byte();
      if ((kind & 0x80) != 0) length = length * 15 + in.byte();
      for (size_t i = 0; i < length; ++i) {
        uint8_t b = in.byte();
        // What would end the string early is left out of its body.
        if (b == kCharBell || b == kCharEsc) b = 'x';
        if (utf8 && b == 0xC2) b = 'x';
        if (!utf8 && b == 0x9C) b = 'x';
        reply += static_cast<char>(b);
      }
      switch ((kind >> 4) % 3) {
        case 0:
          return reply + "\x07";
        case 1:
          return reply + "\x1b\\";
        default:
          return reply + (utf8 ? "\xc2\x9c" : "\x9c");
      }
    }
    case 5: {
      std::string reply = "\x1b[M";
      for (int i = 0; i < 3; ++i) reply += static_cast<char>(in.byte());
      return reply;
    }
    case 6:
      return "\x1b[<" + number(in) + ";" + number(in) + ";" + number(in) +
             ((kind & 0x80) != 0 ? "M" : "m");
    case 7:
      return "\x1b[" + number(in) + ";" + number(in) + ";" + number(in) + "M";
    case 8:
      return std::string("\x1b[") + ((kind & 0x80) != 0 ? "?" : "") +
             number(in) + ";" + number(in) + "$y";
    default:
      return "\x1b[?" + number(in) + ";" + number(in) + "c";
  }
}

struct TimedByte {
  uint8_t byte;
  uint32_t atMs;
};

Outcome run(const std::vector<TimedByte>& bytes, const char* charset) {
  KeyDecoder decoder;
  decoder.setCharset(charset);
  addTerminalStrings(decoder);
  Outcome outcome;
  uint32_t now = 0;
  for (const TimedByte& b : bytes) {
    now = b.atMs;
    decoder.feed(&b.byte, 1, now);
    decoder.expire(now);
    drain(decoder, outcome);
  }
  decoder.expire(now + kTimeout);
  drain(decoder, outcome);
  return outcome;
}

void append(std::vector<TimedByte>& to, const std::string& bytes,
            uint32_t atMs) {
  for (char c : bytes) to.push_back({static_cast<uint8_t>(c), atMs});
}

void checkReplies(FuzzInput& in, bool utf8) {
  const char* charset = utf8 ? "UTF-8" : "ISO-8859-1";
  std::vector<TimedByte> withReplies, keysOnly;
  uint32_t now = 1000;
  bool pauseNext = false;
  while (!in.empty()) {
    const uint8_t op = in.byte();
    uint32_t gap = gapFrom(in.byte());
    if (pauseNext && gap < kTimeout) gap = kTimeout;
    now += gap;
    pauseNext = false;
    if (op % 4 == 3) {
      // A reply comes in one go, perhaps split over several reads.
      const std::string reply = makeReply(in, utf8);
      size_t at = 0;
      while (at < reply.size()) {
        const size_t length = 1 + in.byte() % 64;
        append(withReplies, reply.substr(at, length), now);
        at += length;
        now += in.byte() % kTimeout;
      }
    } else if (op % 4 == 2) {
      const std::string text(1, static_cast<char>(0x20 + (op >> 2) % 0x5F));
      append(withReplies, text, now);
      append(keysOnly, text, now);
    } else if (op % 8 == 1) {
      const std::string text =
          (utf8 ? kUtf8Text : kLatin1Text)[(op >> 3) % kTextCount];
      append(withReplies, text, now);
      append(keysOnly, text, now);
    } else {
      const KeyToken& key = kKeys[(op >> 2) % kKeyCount];
      append(withReplies, key.bytes, now);
      append(keysOnly, key.bytes, now);
      pauseNext = key.undecided;
    }
  }
  expectSame("keys with and without replies", run(withReplies, charset),
             "with replies", run(keysOnly, charset), "keys alone");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in = {data, size, 0};
  const uint8_t choice = in.byte();
  if ((choice & 1) == 0) {
    checkChunking(in, kCharsets[(choice >> 1) % 4]);
  } else {
    checkReplies(in, (choice & 2) == 0);
  }
  return 0;
}
