#include "hosts/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace terminalHost {

namespace {

// Feeds `bytes` at time 0, then lets every pending Esc time out.
std::vector<uint16_t> decodeAll(KeyDecoder& decoder, const std::string& bytes,
                                uint32_t atMs = 0) {
  decoder.feed(reinterpret_cast<const uint8_t*>(bytes.data()),
               static_cast<uint32_t>(bytes.size()), atMs);
  decoder.expire(atMs + KeyDecoder::kEscTimeoutMs);
  std::vector<uint16_t> keys;
  uint16_t key;
  while (decoder.take(key)) keys.push_back(key);
  return keys;
}

std::vector<uint16_t> decodeAll(const std::string& bytes) {
  KeyDecoder decoder;
  return decodeAll(decoder, bytes);
}

// Fed one byte per millisecond, as a slow link delivers them.
std::vector<uint16_t> decodeByteByByte(const std::string& bytes) {
  KeyDecoder decoder;
  std::vector<uint16_t> keys;
  uint32_t now = 0;
  for (char c : bytes) {
    uint8_t b = static_cast<uint8_t>(c);
    decoder.feed(&b, 1, now++);
    decoder.expire(now);
    uint16_t key;
    while (decoder.take(key)) keys.push_back(key);
  }
  decoder.expire(now + KeyDecoder::kEscTimeoutMs);
  uint16_t key;
  while (decoder.take(key)) keys.push_back(key);
  return keys;
}

struct Case {
  const char* bytes;
  uint16_t key;
};

const Case kSingleKeys[] = {
    // Control characters.
    {"\r", 0x1C0D},
    {"\n", 0x240A},
    {"\x7f", 0x0E08},
    {"\x08", 0x0E08},
    {"\t", 0x0F09},
    {"\x01", 0x1E01},  // Ctrl+A
    {"\x03", 0x2E03},  // Ctrl+C
    {"\x0b", 0x250B},  // Ctrl+K
    {"\x0e", 0x310E},  // Ctrl+N
    {"\x1a", 0x2C1A},  // Ctrl+Z
    {"\x1c", 0x2B1C},  // Ctrl+Backslash
    {"\x1d", 0x1B1D},  // Ctrl+]
    {"\x1e", 0x071E},  // Ctrl+^
    {"\x1f", 0x0C1F},  // Ctrl+_
    // Printable ASCII with its key's scan code.
    {" ", 0x3920},
    {"a", 0x1E61},
    {"Z", 0x2C5A},
    {"0", 0x0B30},
    {"1", 0x0231},
    {":", 0x273A},
    {"~", 0x297E},
    {"/", 0x352F},
    {"\"", 0x2822},
    // Cursor keys, both the normal and the application forms.
    {"\x1b[A", 0x4800},
    {"\x1b[B", 0x5000},
    {"\x1b[C", 0x4D00},
    {"\x1b[D", 0x4B00},
    {"\x1bOA", 0x4800},
    {"\x1bOB", 0x5000},
    {"\x1bOC", 0x4D00},
    {"\x1bOD", 0x4B00},
    // Home and End in all their spellings.
    {"\x1b[H", 0x4700},
    {"\x1b[F", 0x4F00},
    {"\x1bOH", 0x4700},
    {"\x1bOF", 0x4F00},
    {"\x1b[1~", 0x4700},
    {"\x1b[7~", 0x4700},
    {"\x1b[4~", 0x4F00},
    {"\x1b[8~", 0x4F00},
    // The editing keys.
    {"\x1b[2~", 0x5200},
    {"\x1b[3~", 0x5300},
    {"\x1b[5~", 0x4900},
    {"\x1b[6~", 0x5100},
    // Modifiers: 2 Shift, 3 Alt, 5 Ctrl.
    {"\x1b[1;5D", 0x7300},
    {"\x1b[1;5C", 0x7400},
    {"\x1b[1;5F", 0x7500},
    {"\x1b[1;5H", 0x7700},
    {"\x1b[6;5~", 0x7600},
    {"\x1b[5;5~", 0x8400},
    {"\x1b[1;2A", 0x4800},  // Shift+Up is Up on a PC
    {"\x1b[1;3B", 0xA000},  // Alt+Down
    {"\x1b[3;5~", 0x9300},  // Ctrl+Del
    // Function keys.
    {"\x1bOP", 0x3B00},
    {"\x1bOQ", 0x3C00},
    {"\x1bOR", 0x3D00},
    {"\x1bOS", 0x3E00},
    {"\x1b[11~", 0x3B00},
    {"\x1b[12~", 0x3C00},
    {"\x1b[13~", 0x3D00},
    {"\x1b[14~", 0x3E00},
    {"\x1b[15~", 0x3F00},
    {"\x1b[17~", 0x4000},
    {"\x1b[18~", 0x4100},
    {"\x1b[19~", 0x4200},
    {"\x1b[20~", 0x4300},
    {"\x1b[21~", 0x4400},
    {"\x1b[23~", 0x8500},
    {"\x1b[24~", 0x8600},
    {"\x1b[[A", 0x3B00},  // Linux console F1..F5
    {"\x1b[[B", 0x3C00},
    {"\x1b[[E", 0x3F00},
    // Function keys with modifiers.
    {"\x1b[1;2P", 0x5400},   // Shift+F1
    {"\x1b[21;2~", 0x5D00},  // Shift+F10
    {"\x1b[15;5~", 0x6200},  // Ctrl+F5
    {"\x1b[21;5~", 0x6700},  // Ctrl+F10
    {"\x1b[1;3S", 0x6B00},   // Alt+F4
    {"\x1b[21;3~", 0x7100},  // Alt+F10
    {"\x1b[23;2~", 0x8700},  // Shift+F11
    {"\x1b[24;2~", 0x8800},
    {"\x1b[23;5~", 0x8900},  // Ctrl+F11
    {"\x1b[24;5~", 0x8A00},
    {"\x1b[23;3~", 0x8B00},  // Alt+F11
    {"\x1b[24;3~", 0x8C00},
    {"\x1bO2P", 0x5400},   // older xterm Shift+F1
    {"\x1b[25~", 0x5600},  // rxvt and Linux Shift+F3
    {"\x1b[3^", 0x9300},   // rxvt Ctrl+Del
    {"\x1b[23$", 0x8700},  // rxvt Shift+F11
    {"\x1bOd", 0x7300},    // rxvt Ctrl+Left
    // Shift+Tab.
    {"\x1b[Z", 0x0F00},
    // Alt as Esc + key.
    {"\x1bq", 0x1000},
    {"\x1bw", 0x1100},
    {"\x1b"
     "e",
     0x1200},
    {"\x1br", 0x1300},
    {"\x1bt", 0x1400},
    {"\x1by", 0x1500},
    {"\x1bu", 0x1600},
    {"\x1bi", 0x1700},
    {"\x1bo", 0x1800},
    {"\x1bp", 0x1900},
    {"\x1b"
     "a",
     0x1E00},
    {"\x1bs", 0x1F00},
    {"\x1b"
     "d",
     0x2000},
    {"\x1b"
     "f",
     0x2100},
    {"\x1bg", 0x2200},
    {"\x1bh", 0x2300},
    {"\x1bj", 0x2400},
    {"\x1bk", 0x2500},
    {"\x1bl", 0x2600},
    {"\x1bz", 0x2C00},
    {"\x1bx", 0x2D00},
    {"\x1b"
     "c",
     0x2E00},
    {"\x1bv", 0x2F00},
    {"\x1b"
     "b",
     0x3000},
    {"\x1bn", 0x3100},
    {"\x1bm", 0x3200},
    {"\x1bX", 0x2D00},  // Alt+Shift+X is Alt+X
    {"\x1b"
     "1",
     0x7800},
    {"\x1b"
     "5",
     0x7C00},
    {"\x1b"
     "9",
     0x8000},
    {"\x1b"
     "0",
     0x8100},
    {"\x1bO", 0x1800},  // Alt+O: the SS3 introducer, left alone
    {"\x1b[", 0x1A00},  // Alt+[
    // UTF-8 text in code page 437.
    {"\xc3\xa9", 0x0082},      // é
    {"\xe2\x95\x94", 0x00C9},  // ╔
    {"\xe2\x94\x80", 0x00C4},  // ─
    {"\xc2\xa3", 0x009C},      // £
};

TEST(KeyDecoderTest, EachSequenceGivesItsPcKey) {
  for (const Case& c : kSingleKeys) {
    std::string bytes = c.bytes;
    EXPECT_EQ(decodeAll(bytes), std::vector<uint16_t>{c.key})
        << "bytes " << testing::PrintToString(bytes);
    EXPECT_EQ(decodeByteByByte(bytes), std::vector<uint16_t>{c.key})
        << "byte by byte " << testing::PrintToString(bytes);
  }
}

TEST(KeyDecoderTest, AllFunctionKeysWithModifiersFollowTheBiosCodes) {
  const char* numbers[] = {"11", "12", "13", "14", "15", "17",
                           "18", "19", "20", "21", "23", "24"};
  const uint16_t plain[] = {0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40,
                            0x41, 0x42, 0x43, 0x44, 0x85, 0x86};
  for (int i = 0; i < 12; ++i) {
    int shift = i < 10 ? 0x54 + i : 0x87 + (i - 10);
    int ctrl = i < 10 ? 0x5E + i : 0x89 + (i - 10);
    int alt = i < 10 ? 0x68 + i : 0x8B + (i - 10);
    std::string base = std::string("\x1b[") + numbers[i];
    EXPECT_EQ(decodeAll(base + "~"),
              std::vector<uint16_t>{static_cast<uint16_t>(plain[i] << 8)});
    EXPECT_EQ(decodeAll(base + ";2~"),
              std::vector<uint16_t>{static_cast<uint16_t>(shift << 8)});
    EXPECT_EQ(decodeAll(base + ";5~"),
              std::vector<uint16_t>{static_cast<uint16_t>(ctrl << 8)});
    EXPECT_EQ(decodeAll(base + ";3~"),
              std::vector<uint16_t>{static_cast<uint16_t>(alt << 8)});
  }
}

TEST(KeyDecoderTest, KeysInARowKeepTheirOrder) {
  EXPECT_EQ(decodeAll("ab\x1b[Ac\r"),
            (std::vector<uint16_t>{0x1E61, 0x3062, 0x4800, 0x2E63, 0x1C0D}));
  EXPECT_EQ(decodeByteByByte("\x1b[1;5D\x1b[3~x"),
            (std::vector<uint16_t>{0x7300, 0x5300, 0x2D78}));
}

TEST(KeyDecoderTest, LoneEscWaitsForItsTimeout) {
  KeyDecoder decoder;
  const uint8_t esc = 0x1B;
  decoder.feed(&esc, 1, 1000);
  uint32_t at = 0;
  ASSERT_TRUE(decoder.deadline(at));
  EXPECT_EQ(at, 1000 + KeyDecoder::kEscTimeoutMs);
  uint16_t key = 0;
  decoder.expire(1000 + KeyDecoder::kEscTimeoutMs - 1);
  EXPECT_FALSE(decoder.take(key));
  decoder.expire(1000 + KeyDecoder::kEscTimeoutMs);
  ASSERT_TRUE(decoder.take(key));
  EXPECT_EQ(key, 0x011B);
  EXPECT_FALSE(decoder.deadline(at));
}

TEST(KeyDecoderTest, EscTimeoutSurvivesTheClockWrapping) {
  KeyDecoder decoder;
  const uint8_t esc = 0x1B;
  decoder.feed(&esc, 1, 0xFFFFFFF0u);
  uint16_t key = 0;
  decoder.expire(0xFFFFFFF5u);
  EXPECT_FALSE(decoder.take(key));
  decoder.expire(0x00000010u);
  ASSERT_TRUE(decoder.take(key));
  EXPECT_EQ(key, 0x011B);
}

// Whether the host polled expire() during a pause makes no difference: the
// next byte acts on the pause first.
TEST(KeyDecoderTest, APauseCountsWithoutAPollInIt) {
  const uint8_t esc = 0x1B, x = 'x';
  KeyDecoder decoder;
  decoder.feed(&esc, 1, 0);
  decoder.feed(&x, 1, KeyDecoder::kEscTimeoutMs);
  uint16_t key = 0;
  ASSERT_TRUE(decoder.take(key));
  EXPECT_EQ(key, kKeyEsc);
  ASSERT_TRUE(decoder.take(key));
  EXPECT_EQ(key, 0x2D78);
}

TEST(KeyDecoderTest, EscThenKeyQuicklyIsAltButSlowlyIsTwoKeys) {
  KeyDecoder quick;
  const uint8_t esc = 0x1B, x = 'x';
  quick.feed(&esc, 1, 0);
  quick.feed(&x, 1, KeyDecoder::kEscTimeoutMs - 1);
  quick.expire(100);
  uint16_t key = 0;
  ASSERT_TRUE(quick.take(key));
  EXPECT_EQ(key, 0x2D00);
  EXPECT_FALSE(quick.take(key));

  KeyDecoder slow;
  slow.feed(&esc, 1, 0);
  slow.expire(KeyDecoder::kEscTimeoutMs);  // the host's poll at the deadline
  slow.feed(&x, 1, KeyDecoder::kEscTimeoutMs + 5);
  ASSERT_TRUE(slow.take(key));
  EXPECT_EQ(key, 0x011B);
  ASSERT_TRUE(slow.take(key));
  EXPECT_EQ(key, 0x2D78);
}

TEST(KeyDecoderTest, UnknownSequencesAreDroppedWhole) {
  const char* unknown[] = {
      "\x1b[99~",          // no such key number
      "\x1b[1;5X",         // unknown final
      "\x1b[?1;2c",        // a device attributes report
      "\x1b[<0;10;5M",     // a mouse report
      "\x1b[200~",         // bracketed paste start
      "\x1b[24;80R",       // a late cursor position report
      "\x1b[1;1R",         // ... in the top left corner
      "\x1bOx",            // keypad key in application mode
      "\x1b[1;2;3;4;5A",   // too many parameters
      "\x1b[E",            // keypad 5
      "\x1b[65539~",       // numbers too large for any key, not wrapped
      "\x1b[1;65541A",     // ... nor Ctrl+Up
      "\x1b[4294967299~",  // ... in 32 bits either
      "\x1b[1;99999A",     // ... nor capped into some modifier
      "\x1b[1;17A",        // a modifier beyond Shift, Alt, Ctrl and Meta
  };
  for (const char* bytes : unknown) {
    std::string s = std::string(bytes) + "k";
    EXPECT_EQ(decodeAll(s), std::vector<uint16_t>{0x256B})
        << testing::PrintToString(std::string(bytes));
    EXPECT_EQ(decodeByteByByte(s), std::vector<uint16_t>{0x256B})
        << testing::PrintToString(std::string(bytes));
  }
}

TEST(KeyDecoderTest, CutShortSequenceDropsItsStartAndKeepsTheByte) {
  // A sequence broken by a control byte: what came before is garbage, the
  // control byte is a key of its own.
  EXPECT_EQ(decodeAll("\x1b[1\r"), std::vector<uint16_t>{0x1C0D});
  // A new Esc inside a sequence starts a new one.
  EXPECT_EQ(decodeAll("\x1b[1\x1b[B"), std::vector<uint16_t>{0x5000});
}

TEST(KeyDecoderTest, OverlongGarbageIsDroppedAndDecodingGoesOn) {
  std::string junk = "\x1b[" + std::string(100, '1') + "~";
  EXPECT_EQ(decodeAll(junk + "a"), std::vector<uint16_t>{0x1E61});
}

TEST(KeyDecoderTest, Utf8TextMapsToCodePage437) {
  // é, box drawing and an unmappable character (€ has no CP437 byte) and
  // a glyph that stands for a control code (♥ is 03h) between letters.
  KeyDecoder decoder;
  EXPECT_EQ(
      decodeAll(decoder, "x\xc3\xa9\xe2\x95\x91\xe2\x82\xac\xe2\x99\xa5y"),
      (std::vector<uint16_t>{0x2D78, 0x0082, 0x00BA, 0x1579}));
  EXPECT_EQ(decoder.takeRefused(), 2u);
  EXPECT_EQ(decoder.takeRefused(), 0u);  // taken
  // Invalid UTF-8: stray continuation, overlong form, cut-off character,
  // surrogate, beyond U+10FFFF. Each byte that cannot go on is a refusal.
  EXPECT_EQ(decodeAll(decoder,
                      "\x80"
                      "a\xc0\xaf"
                      "b\xc3"
                      "c\xed\xa0\x80"
                      "d\xf4\x90\x80\x80"),
            (std::vector<uint16_t>{0x1E61, 0x3062, 0x2E63, 0x2064}));
  EXPECT_EQ(decoder.takeRefused(), 1u + 2u + 1u + 3u + 4u);
}

// What is typed is what runs: a character is typed only when its code page
// 437 byte shows that very character; otherwise it is refused, for the bell.
TEST(KeyDecoderTest, CharactersThatDoNotComeBackAsThemselvesAreRefused) {
  struct TextCase {
    const char* charset;
    std::string bytes;
    std::vector<uint16_t> keys;
    uint32_t refused;
  };
  const TextCase cases[] = {
      {"UTF-8",
       "a\u20acb\u2192c\u2713d\u65e5e",
       {0x1E61, 0x3062, 0x2E63, 0x2064, 0x1265},
       4},
      {"UTF-8", "\u03b2-\u03bc-\u2211", {0x0C2D, 0x0C2D}, 3},  // β μ ∑
      {"UTF-8", "\u00df\u00b5\u03a3\u03a9", {0xE1, 0xE6, 0xE4, 0xEA}, 0},
      {"UTF-8", "\u2126\u00a0\u2665\u2302", {}, 4},  // ohm sign, nbsp, ♥, ⌂
      {"UTF-8", "\xc2\x85", {}, 1},                  // a C1 control
      {"utf8", "\xc3\xa9", {0x82}, 0},
      {"ISO-8859-1", "\xe9\xa3", {0x82, 0x9C}, 0},  // é £
      {"ISO-8859-1", "\xa4\xbe\x85", {}, 3},        // ¤ ¾ and a C1 control
      // The C locale: UTF-8 from the terminal is not typed as anything else.
      {"ANSI_X3.4-1968", "h\xc3\xa9llo", {0x2368, 0x266C, 0x266C, 0x186F}, 2},
      {"KOI8-R", "\x80\xc1", {0xC4}, 1},  // ─ and Cyrillic а
      // Two-byte characters are one character, refused or typed.
      {"EUC-JP", "\xc6\xfc\xa6\xc1x", {0xE0, 0x2D78}, 1},  // 日 α
      {"EUC-JP", "\xffz", {0x2C7A}, 1},
      {"SHIFT_JIS", "\x83\x5c\x83\xbf", {0xE0}, 1},  // ソ (second byte '\') α
      {"SHIFT_JIS", "\x83\r", {0x1C0D}, 1},          // cut short by a control
  };
  for (const TextCase& c : cases) {
    KeyDecoder decoder;
    if (!decoder.setCharset(c.charset)) {
      ADD_FAILURE() << "iconv does not know " << c.charset;
      continue;
    }
    EXPECT_EQ(decodeAll(decoder, c.bytes), c.keys)
        << c.charset << " " << testing::PrintToString(c.bytes);
    EXPECT_EQ(decoder.takeRefused(), c.refused)
        << c.charset << " " << testing::PrintToString(c.bytes);
  }
}

TEST(KeyDecoderTest, UnknownCharsetTypesAsciiOnly) {
  KeyDecoder decoder;
  EXPECT_FALSE(decoder.setCharset("NO-SUCH-CHARSET"));
  EXPECT_EQ(decodeAll(decoder, "a\xe9\xc3\xa9\x1b[A"),
            (std::vector<uint16_t>{0x1E61, kKeyUp}));
  EXPECT_EQ(decoder.takeRefused(), 3u);
  EXPECT_FALSE(decoder.setCharset(nullptr));
  EXPECT_TRUE(decoder.setCharset("UTF-8"));
  EXPECT_EQ(decodeAll(decoder, "\xc3\xa9"), std::vector<uint16_t>{0x82});
}

TEST(KeyDecoderTest, StringsEndWhereTheCharsetSays) {
  struct EndCase {
    const char* charset;
    std::string bytes;
  };
  const EndCase cases[] = {
      // 9Ch is ST in Latin-1 and where the charset has nothing there ...
      {"ISO-8859-1", "\x1b]11;x\x9c"},
      {"ANSI_X3.4-1968", "\x1b]11;x\x9c"},
      // ... but œ in CP1252, and a lead byte in Shift-JIS.
      {"CP1252", "\x1b]2;\x9c\x07"},
      {"SHIFT_JIS", "\x1b]2;\x9c\x40\x07"},
      // In UTF-8 it ends a character (Ü is C3 9C); C2 9C is ST.
      {"UTF-8", "\x1b]2;\xc3\x9c\x07"},
      {"UTF-8", "\x1b]2;\xc2\x9c"},
  };
  for (const EndCase& c : cases) {
    KeyDecoder decoder;
    ASSERT_TRUE(decoder.setCharset(c.charset)) << c.charset;
    EXPECT_EQ(decodeAll(decoder, c.bytes + "k"), std::vector<uint16_t>{0x256B})
        << c.charset << " " << testing::PrintToString(c.bytes);
    EXPECT_EQ(decoder.takeRefused(), 0u) << c.charset;
  }
}

TEST(KeyDecoderTest, AltWithACharacterIsDroppedInAnyCharset) {
  KeyDecoder decoder;
  ASSERT_TRUE(decoder.setCharset("ISO-8859-1"));
  EXPECT_EQ(decodeAll(decoder, "\x1b\xe9k"), std::vector<uint16_t>{0x256B});
  EXPECT_EQ(decoder.takeRefused(), 0u);
}

TEST(KeyDecoderTest, TerminalStringsWinOverTheBuiltInForms) {
  KeyDecoder decoder;
  EXPECT_TRUE(decoder.addSequence("\x1b[11~", 0x4400));  // odd, but terminfo
  EXPECT_TRUE(decoder.addSequence("\x1b[G", kKeyHome));  // rare but terminfo
  EXPECT_TRUE(decoder.addSequence("\x1bOw", kKeyEnd));
  EXPECT_EQ(decodeAll(decoder, "\x1b[11~\x1b[G\x1bOw"),
            (std::vector<uint16_t>{0x4400, 0x4700, 0x4F00}));
}

TEST(KeyDecoderTest, TerminalStringThatIsAPrefixWaitsForTheLongerOne) {
  KeyDecoder decoder;
  decoder.addSequence("\x1b[1", kKeyHome);
  decoder.addSequence("\x1b[1;5A", 0x8D00);
  EXPECT_EQ(decodeAll(decoder, "\x1b[1;5A"), std::vector<uint16_t>{0x8D00});
  EXPECT_EQ(decodeAll(decoder, "\x1b[1", 100), std::vector<uint16_t>{0x4700});
}

TEST(KeyDecoderTest, TerminalStringsThatWouldBreakPlainKeysAreRefused) {
  KeyDecoder decoder;
  EXPECT_FALSE(decoder.addSequence("\x08", kKeyLeft));  // kcub1=^H
  EXPECT_FALSE(decoder.addSequence("\x1b", kKeyEsc));
  EXPECT_FALSE(decoder.addSequence(nullptr, kKeyUp));
  EXPECT_FALSE(decoder.addSequence("", kKeyUp));
  EXPECT_EQ(decodeAll(decoder, "\x08"), std::vector<uint16_t>{0x0E08});
}

TEST(KeyDecoderTest, KeysWaitInTheQueueUntilTaken) {
  KeyDecoder decoder;
  std::string paste(300, 'a');
  decoder.feed(reinterpret_cast<const uint8_t*>(paste.data()), 300, 0);
  EXPECT_EQ(decoder.queued(), 300);
  uint16_t key = 0;
  ASSERT_TRUE(decoder.peek(key));
  EXPECT_EQ(decoder.queued(), 300);  // peek leaves it there
  int taken = 0;
  while (decoder.take(key)) ++taken;
  EXPECT_EQ(taken, 300);
}

TEST(KeyDecoderTest, FullQueueDropsButNeverOverruns) {
  KeyDecoder decoder;
  std::string paste(KeyDecoder::kQueueCapacity + 50, 'a');
  EXPECT_GT(decoder.room(), 0);
  decoder.feed(reinterpret_cast<const uint8_t*>(paste.data()),
               static_cast<uint32_t>(paste.size()), 0);
  EXPECT_EQ(decoder.queued(), KeyDecoder::kQueueCapacity);
  EXPECT_EQ(decoder.room(), 0);
  decoder.pop();
  decoder.pop();
  EXPECT_EQ(decoder.room(), 1);
}

// What a terminal sends that is not a key: replies to queries and mouse
// reports. Each is swallowed whole, keys around it stay.
const char* const kReplies[] = {
    "\x1b]11;rgb:0000/0000/0000\x1b\\",  // OSC, background colour, ST
    "\x1b]10;rgb:ffff/ffff/ffff\x07",    // OSC ended by BEL
    "\x1b]\x07",                         // empty OSC
    "\x1b]2;a \xc3\x9c title\x1b\\",     // Ü ends in 9Ch, which is no ST here
    "\x1b]11;x\xc2\x9c",                 // ended by ST as UTF-8 encodes it
    "\x1bP>|xterm(388)\x1b\\",           // DCS, terminal version
    "\x1bP1+r544e=787465726d\x1b\\",     // DCS, terminfo capability
    "\x1bP1$r0m\x1b\\",                  // DCS, setting report
    "\x1b_Gi=1;OK\x1b\\",                // APC, graphics answer
    "\x1b^privacy\x1b\\",                // PM
    "\x1bXsos\x07",                      // SOS
    "\x1b[M !!",                         // X10 mouse, top left
    "\x1b[M#\xff\xfe",                   // X10 mouse, raw coordinates past 127
    "\x1b[M`\x1b[",                      // X10 mouse: its bytes are not keys
    "\x1b[<0;10;5M",                     // SGR mouse press
    "\x1b[<0;10;5m",                     // ... and release
    "\x1b[<64;300;120M",                 // ... wheel
    "\x1b[32;10;5M",                     // urxvt mouse
    "\x1b[?2004;2$y",                    // DECRQM reply, private mode
    "\x1b[4;1$y",                        // DECRQM reply, ANSI mode
    "\x1b[?1;2c",                        // device attributes
    "\x1b[24;80R",                       // a late cursor position report
};

TEST(KeyDecoderTest, RepliesAndReportsAreSwallowedWhole) {
  const std::vector<uint16_t> around = {0x1E61, 0x4800, 0x3062};  // a Up b
  for (const char* reply : kReplies) {
    const std::string bytes = std::string("a") + reply + "\x1b[Ab";
    EXPECT_EQ(decodeAll(bytes), around) << testing::PrintToString(bytes);
    EXPECT_EQ(decodeByteByByte(bytes), around)
        << "byte by byte " << testing::PrintToString(bytes);
    // Split in two at every point, the halves close together in time.
    for (size_t cut = 1; cut < bytes.size(); ++cut) {
      KeyDecoder decoder;
      decoder.feed(reinterpret_cast<const uint8_t*>(bytes.data()),
                   static_cast<uint32_t>(cut), 100);
      decoder.expire(101);
      EXPECT_EQ(decodeAll(decoder, bytes.substr(cut), 102), around)
          << testing::PrintToString(bytes) << " cut at " << cut;
    }
  }
}

TEST(KeyDecoderTest, RepliesBackToBackAreAllSwallowed) {
  std::string bytes;
  for (const char* reply : kReplies) bytes += reply;
  EXPECT_EQ(decodeAll(bytes + "k"), std::vector<uint16_t>{0x256B});
  EXPECT_EQ(decodeByteByByte(bytes + "k"), std::vector<uint16_t>{0x256B});
}

// Feeds `bytes`, waits `pauseMs`, feeds `after`; all keys.
std::vector<uint16_t> decodeWithPause(const std::string& bytes,
                                      uint32_t pauseMs,
                                      const std::string& after) {
  KeyDecoder decoder;
  decoder.feed(reinterpret_cast<const uint8_t*>(bytes.data()),
               static_cast<uint32_t>(bytes.size()), 0);
  return decodeAll(decoder, after, pauseMs);
}

TEST(KeyDecoderTest, AnUnendedStringGivesWayToTyping) {
  // A pause ends it: what comes after is typed.
  EXPECT_EQ(decodeWithPause("\x1b]11;rgb:00", KeyDecoder::kEscTimeoutMs, "x"),
            std::vector<uint16_t>{0x2D78});
  EXPECT_EQ(
      decodeWithPause("\x1bPabc", KeyDecoder::kEscTimeoutMs - 1, "x\x07y"),
      std::vector<uint16_t>{0x1579});
  EXPECT_EQ(decodeWithPause("\x1b[M!", KeyDecoder::kEscTimeoutMs, "xy"),
            (std::vector<uint16_t>{0x2D78, 0x1579}));
  // An Esc inside ends it and starts a key of its own; alone it goes with
  // the string.
  EXPECT_EQ(decodeAll("\x1b]abc\x1b[Ax"),
            (std::vector<uint16_t>{0x4800, 0x2D78}));
  EXPECT_EQ(decodeAll("\x1b]abc\x1b"), std::vector<uint16_t>{});
  // One too long to be any reply ends after its first kMaxStringLength
  // bytes, however fast the rest comes.
  const std::string body(KeyDecoder::kMaxStringLength, '9');
  EXPECT_EQ(decodeAll("\x1b]" + body + "xy"),
            (std::vector<uint16_t>{0x2D78, 0x1579}));
  EXPECT_EQ(decodeAll("\x1b]" + body.substr(1) + "\x07xy"),
            (std::vector<uint16_t>{0x2D78, 0x1579}));
}

TEST(KeyDecoderTest, AltKeysThePcKnowsAndOnlyThose) {
  struct AltCase {
    const char* bytes;
    std::vector<uint16_t> keys;
  };
  const AltCase cases[] = {
      {"\x1b ", {kKeyAltSpace}},
      {"\x1b!", {}},
      {"\x1b?", {}},
      {"\x1b~", {}},
      {"\x1b\x03", {}},          // Ctrl+Alt+C
      {"\x1b\xc3\xa9", {}},      // Alt+é
      {"\x1b]", {0x1B00}},       // Alt+], also the start of an OSC
      {"\x1bP", {0x1900}},       // Alt+Shift+P, also DCS
      {"\x1b_", {}},             // Alt+Shift+-, also APC
      {"\x1b^", {}},             // Alt+Shift+6, also PM
      {"\x1b\x1b", {0x0100}},    // Alt+Esc
      {"\x1b\x1b[A", {0x9800}},  // Alt+Up as rxvt sends it
      {"\x1b\x1b[1;5A", {}},     // Ctrl+Alt+Up
      {"\x1b\x1bOP", {0x6800}},  // Alt+F1
      {"\x1b\x1bx", {0x2D00}},   // Alt+X either way
      {"\x1b\r", {0x1C00}},      // Alt+Enter
  };
  for (const AltCase& c : cases) {
    EXPECT_EQ(decodeAll(c.bytes), c.keys)
        << testing::PrintToString(std::string(c.bytes));
    EXPECT_EQ(decodeByteByByte(c.bytes), c.keys)
        << "byte by byte " << testing::PrintToString(std::string(c.bytes));
  }
  // Nothing of an Alt key the PC lacks is typed, and no Esc comes of it.
  EXPECT_EQ(decodeAll("\x1b!k"), std::vector<uint16_t>{0x256B});
  EXPECT_EQ(decodeAll("\x1b\xc3\xa9k"), std::vector<uint16_t>{0x256B});
}

TEST(KeyDecoderTest, RxvtShiftKeysStillEndOnDollar) {
  EXPECT_EQ(decodeAll("\x1b[3$\x1b[3$"),
            (std::vector<uint16_t>{kKeyDel, kKeyDel}));
  EXPECT_EQ(decodeWithPause("\x1b[23$", KeyDecoder::kEscTimeoutMs, "y"),
            (std::vector<uint16_t>{0x8700, 0x1579}));
}

TEST(CursorReportTest, FindsTheAnswerAmongTypedBytes) {
  struct ReportCase {
    std::string bytes;
    bool found;
    uint16_t row, col;
    uint32_t start, end;
  };
  const ReportCase cases[] = {
      {"\x1b[12;40R", true, 12, 40, 0, 8},
      {"ab\x1b[25;1Rc", true, 25, 1, 2, 9},
      {"\x1b[A\x1b[3;7R", true, 3, 7, 3, 9},
      {"\x1b[70000;99999R", true, 9999, 9999, 0, 14},  // capped, not wrapped
      {"\x1b[12;40", false, 0, 0, 0, 0},               // not complete yet
      {"\x1b[;40R", false, 0, 0, 0, 0},
      {"\x1b[1;5A", false, 0, 0, 0, 0},
      {"", false, 0, 0, 0, 0},
  };
  for (const ReportCase& c : cases) {
    uint16_t row = 0, col = 0;
    uint32_t start = 0, end = 0;
    bool found = findCursorReport(
        reinterpret_cast<const uint8_t*>(c.bytes.data()),
        static_cast<uint32_t>(c.bytes.size()), row, col, start, end);
    EXPECT_EQ(found, c.found) << testing::PrintToString(c.bytes);
    if (!found || !c.found) continue;
    EXPECT_EQ(row, c.row);
    EXPECT_EQ(col, c.col);
    EXPECT_EQ(start, c.start);
    EXPECT_EQ(end, c.end);
  }
}

}  // namespace

}  // namespace terminalHost
