// What start-up decides from what it finds.
#include "hosts/terminal/start_choices.h"

#include <gtest/gtest.h>
#include <stdio.h>

#include <vector>

#include "hosts/terminal/test_support/terminal_caps_fixture.h"

namespace terminalHost {
namespace {

// The answer flips between 2 and 8 colours, and the negative counts are treated as no colour. A
// noColour that is set but empty changes nothing, while any text in it turns colour off, even "0":
// its value is not read as a yes or no.
TEST(StartChoices, ColoursUnlessNoColour) {
  struct Case {
    int colours;
    const char* noColour;
    bool shows;
  };
  const Case cases[] = {
      {256, nullptr, true}, {8, nullptr, true},   {8, "", true},
      {8, "1", false},      {256, "0", false},    {2, nullptr, false},
      {-1, nullptr, false}, {-2, nullptr, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(showsColour(c.colours, c.noColour), c.shows)
        << c.colours << " " << (c.noColour == nullptr ? "unset" : c.noColour);
  }
}

// The rows fix an order of precedence. Keep wins even over direct colour; next, directColour or a
// colourTerm of "truecolor" or "24bit" gives kDirect, even with 8 colours; then 256 gives kCube,
// and 88 and below stay with kTerminal. Other colourTerm values, such as "yes" or an empty one,
// count as unset.
TEST(StartChoices, ThePalette) {
  struct Case {
    int colours;
    bool directColour;  // terminfo's RGB or Tc
    const char* colourTerm;
    bool keep;  // --palette=terminal
    Palette palette;
  };
  const Case cases[] = {
      {256, false, nullptr, false, Palette::kCube},
      {256, true, nullptr, false, Palette::kDirect},
      {8, true, nullptr, false, Palette::kDirect},
      {16, false, nullptr, false, Palette::kTerminal},
      {8, false, nullptr, false, Palette::kTerminal},
      {88, false, nullptr, false, Palette::kTerminal},
      {256, false, "truecolor", false, Palette::kDirect},
      {8, false, "24bit", false, Palette::kDirect},
      {256, false, "yes", false, Palette::kCube},
      {256, false, "", false, Palette::kCube},
      {256, true, "truecolor", true, Palette::kTerminal},
      {256, false, nullptr, true, Palette::kTerminal},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(paletteFor(c.colours, c.directColour, c.colourTerm, c.keep),
              c.palette)
        << c.colours << " " << c.directColour << " "
        << (c.colourTerm == nullptr ? "unset" : c.colourTerm) << " " << c.keep;
  }
}

// The rows where signs conflict settle who is innermost. A tmux TERM wins over a set STY;
// otherwise a non-empty STY means screen even when TMUX is set too; and with STY unset or empty,
// TMUX makes a screen TERM count as tmux. "screenplay" shows that the name must be "screen" itself
// or go on with a dot or hyphen.
TEST(StartChoices, GnuScreenGetsNoDirectColourAndNoRep) {
  struct Case {
    const char* term;
    const char* colourTerm;
    const char* sty;
    const char* tmux;
    Palette palette;
    bool repeat;
    // The default lets the rows that are not about this option leave it out.
    bool keep = false;  // --palette=terminal
  };
  const char* const kSty = "12345.pts-0.host";
  const char* const kTmux = "/tmp/tmux-1000/default,4242,0";
  const Case cases[] = {
      // The terminal itself: COLORTERM is its own.
      {"xterm-256color", "truecolor", nullptr, nullptr, Palette::kDirect, true},
      {"xterm-256color", "24bit", nullptr, nullptr, Palette::kDirect, true},
      {"xterm-256color", nullptr, nullptr, nullptr, Palette::kCube, true},
      {"screenplay", "truecolor", nullptr, nullptr, Palette::kDirect, true},
      // GNU screen, by its TERM or by STY: the COLORTERM is inherited.
      {"screen", "truecolor", nullptr, nullptr, Palette::kCube, false},
      {"screen.vte", "truecolor", nullptr, nullptr, Palette::kCube, false},
      {"screen.xterm-256color", "24bit", kSty, nullptr, Palette::kCube, false},
      {"screen-256color", "truecolor", kSty, nullptr, Palette::kCube, false},
      {"screen.mlterm-256color", nullptr, kSty, nullptr, Palette::kCube, false},
      {"screen.putty", "truecolor", "", nullptr, Palette::kCube, false},
      {"xterm-256color", "truecolor", kSty, nullptr, Palette::kCube, false},
      {"screen.vte", "truecolor", kSty, kTmux, Palette::kCube, false},
      // tmux, whatever TERM it gives, converts both itself.
      {"tmux-256color", "truecolor", nullptr, kTmux, Palette::kDirect, true},
      {"screen-256color", "truecolor", nullptr, kTmux, Palette::kDirect, true},
      {"screen.vte", "truecolor", "", kTmux, Palette::kDirect, true},
      {"tmux-256color", "truecolor", kSty, kTmux, Palette::kDirect, true},
      {"tmux", "24bit", kSty, kTmux, Palette::kDirect, true},
      // --palette=terminal holds everywhere.
      {"xterm-256color", "truecolor", nullptr, nullptr, Palette::kTerminal,
       true, true},
      {"screen.vte", "truecolor", kSty, nullptr, Palette::kTerminal, false,
       true},
  };
  for (const Case& c : cases) {
    // Each row needs fresh caps, because fitToSurroundings changes them in place.
    TerminalCaps caps = capsFrom(taggedTerminfo(), true);
    // With 256 colours the fallback is kCube, so kDirect in a row can only mean that COLORTERM was
    // believed.
    caps.colours = 256;
    // Repeat has to be there beforehand, or the rows expecting it gone would pass without anything
    // having removed it.
    ASSERT_TRUE(caps.repeat);
    fitToSurroundings(caps, c.term, c.colourTerm, c.sty, c.tmux, c.keep);
    // An unset variable and an empty one are different cases here, so a failure message must tell
    // them apart.
    const auto shown = [](const char* value) {
      return value == nullptr ? "unset" : value;
    };
    EXPECT_EQ(caps.palette, c.palette)
        << c.term << " COLORTERM=" << shown(c.colourTerm)
        << " STY=" << shown(c.sty) << " TMUX=" << shown(c.tmux);
    EXPECT_EQ(static_cast<bool>(caps.repeat), c.repeat)
        << c.term << " STY=" << shown(c.sty) << " TMUX=" << shown(c.tmux);
  }
}

// The same rule, tried on the entries the system really has instead of a made-up one.
TEST(StartChoices, ScreensEntriesThatClaimRepSendNone) {
  int found = 0;
  for (const char* term : {"screen.vte", "screen.mlterm", "screen.putty",
                           "screen.vte-256color", "screen.putty-256color"}) {
    TerminfoValues values;
    // Which of these entries are installed varies, so a missing one is passed over and found
    // counts those that were tried.
    if (!readTerminfoEntry(term, values)) continue;
    ++found;
    TerminalCaps caps = capsFrom(values, true);
    EXPECT_TRUE(caps.repeat) << term << " claims rep";
    // STY and TMUX are both unset, so the TERM name alone has to give screen away.
    fitToSurroundings(caps, term, "truecolor", nullptr, nullptr, false);
    EXPECT_FALSE(caps.repeat) << term;
    EXPECT_NE(caps.palette, Palette::kDirect) << term;
  }
  // If none was found, nothing was checked, and a skip says so where a pass would not.
  if (found == 0) GTEST_SKIP() << "no screen.* entries in terminfo";
}

// Both the spelling with capitals and a hyphen and the one without are accepted. ANSI_X3.4-1968 is
// glibc's name for plain ASCII, the codeset of the C locale.
TEST(StartChoices, Utf8Codesets) {
  EXPECT_TRUE(codesetIsUtf8("UTF-8"));
  EXPECT_TRUE(codesetIsUtf8("utf8"));
  EXPECT_FALSE(codesetIsUtf8("ANSI_X3.4-1968"));
  EXPECT_FALSE(codesetIsUtf8("ISO-8859-1"));
  EXPECT_FALSE(codesetIsUtf8(""));
  EXPECT_FALSE(codesetIsUtf8(nullptr));
}

// The step from kMcga to kVga is at 43 rows, hence the pair 42 and 43. Without colour the row
// count makes no difference.
TEST(StartChoices, TheAdapterTheTerminalCanShow) {
  struct Case {
    bool colour;
    int rows;
    sharedHost::AdapterKind adapter;
  };
  const Case cases[] = {
      {true, 25, sharedHost::AdapterKind::kMcga},
      {true, 42, sharedHost::AdapterKind::kMcga},
      {true, 43, sharedHost::AdapterKind::kVga},
      {true, 60, sharedHost::AdapterKind::kVga},
      {false, 25, sharedHost::AdapterKind::kMda},
      {false, 60, sharedHost::AdapterKind::kMda},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(adapterForTerminal(c.colour, c.rows), c.adapter)
        << c.colour << " " << c.rows;
  }
}

TEST(StartChoices, RawModeKeepsOutputProcessing) {
  struct termios found = {};
  found.c_iflag = ICRNL | IXON | IXOFF | BRKINT | ISTRIP | INPCK | IUTF8;
  found.c_oflag = OPOST | ONLCR;
  found.c_cflag = CREAD | CS7;
  found.c_lflag = ECHO | ICANON | ISIG | IEXTEN | ECHOE;
  // VMIN and VTIME start above 0, so the zeros expected below must have been written, not just
  // left alone.
  found.c_cc[VMIN] = 1;
  found.c_cc[VTIME] = 5;
  found.c_cc[VINTR] = 3;
  const struct termios raw = rawModeOf(found);
  // Keys arrive as typed: Ctrl+C, Ctrl+Z, Ctrl+S and Enter are bytes.
  EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
  // Without ICRNL, Enter comes as a carriage return and not as a newline. ISTRIP would cut the
  // eighth bit off each byte, which would ruin UTF-8 input.
  EXPECT_EQ(raw.c_iflag & (ICRNL | IXON | IXOFF | BRKINT | ISTRIP | INPCK), 0u);
  // The character size is a field of several bits, so it is masked with CSIZE and compared whole.
  EXPECT_EQ(raw.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  // A launched command's output still gets its line ends.
  EXPECT_EQ(raw.c_oflag, found.c_oflag);
  // Reads never block.
  EXPECT_EQ(raw.c_cc[VMIN], 0);
  // With VMIN at 0, a VTIME above 0 would still hold a read for up to that many tenths of a
  // second.
  EXPECT_EQ(raw.c_cc[VTIME], 0);
  // The rest stays as found.
  EXPECT_NE(raw.c_iflag & IUTF8, 0u);
  // ECHOE acts only together with ICANON, so it can stay set.
  EXPECT_NE(raw.c_lflag & ECHOE, 0u);
  EXPECT_NE(raw.c_cflag & CREAD, 0u);
  EXPECT_EQ(raw.c_cc[VINTR], 3);
}

// A compiled entry's legacy part: the header (magic, then the sizes of the
// names, booleans, numbers, string offsets and string table), then as many
// bytes as they add up to, a byte evening out names and booleans.
std::vector<uint8_t> entryOf(uint16_t magic, int names, int booleans,
                             int numbers, int strings, int table,
                             int numberBytes) {
  std::vector<uint8_t> bytes;
  // Six fields of two bytes, low byte first, make a 12-byte header: 0432 is 0x011A and goes in as
  // 1A 01. A size of -1 goes in as FF FF.
  for (int field :
       {static_cast<int>(magic), names, booleans, numbers, strings, table}) {
    bytes.push_back(static_cast<uint8_t>(field & 0xFF));
    bytes.push_back(static_cast<uint8_t>((field >> 8) & 0xFF));
  }
  size_t body = static_cast<size_t>(names + booleans);
  body += body % 2;
  // For entryOf(0432, 5, 2, 3, 4, 9, 2) the body is 7 evened to 8, then 6 + 8 + 9, so 31 bytes,
  // and 43 with the header.
  body += static_cast<size_t>(numbers * numberBytes + strings * 2 + table);
  // The body is only filler, as the header's sizes alone decide whether an entry is whole.
  bytes.resize(bytes.size() + body, 'x');
  return bytes;
}

TEST(StartChoices, TerminfoEntryIsWhole) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool whole;
  };
  const std::vector<uint8_t> legacy = entryOf(0432, 5, 2, 3, 4, 9, 2);
  const std::vector<uint8_t> wide = entryOf(01036, 4, 1, 3, 4, 9, 4);
  // This leaves 42 bytes, just what a count that forgot the evening byte would ask for.
  std::vector<uint8_t> oneShort = legacy;
  oneShort.pop_back();
  // The magic promises four-byte numbers but the body has two-byte ones: 41 bytes where 47 are
  // needed.
  std::vector<uint8_t> wideAsLegacy = entryOf(01036, 4, 1, 3, 4, 9, 2);
  std::vector<uint8_t> longer = legacy;
  longer.resize(longer.size() + 100, 0);  // an extended part after it
  const Case cases[] = {
      {"16-bit numbers", legacy, true},
      {"32-bit numbers", wide, true},
      {"with more after it", longer, true},
      {"one byte short", oneShort, false},
      {"32-bit numbers counted as 16", wideAsLegacy, false},
      {"header only", std::vector<uint8_t>(legacy.begin(), legacy.begin() + 12),
       false},
      {"cut in the header",
       std::vector<uint8_t>(legacy.begin(), legacy.begin() + 11), false},
      {"empty", {}, false},
      {"not an entry", entryOf(0x1234, 5, 2, 3, 4, 9, 2), false},
      {"no names", entryOf(0432, 0, 2, 3, 4, 9, 2), false},
      {"a negative size", entryOf(0432, 5, 2, -1, 4, 9, 2), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(terminfoEntryIsWhole(c.bytes.data(), c.bytes.size()), c.whole)
        << c.what;
  }
  // A null pointer is refused whatever size comes with it.
  EXPECT_FALSE(terminfoEntryIsWhole(nullptr, 100));
}

TEST(StartChoices, TheSystemsEntryWholeAndEveryCutOfIt) {
  std::vector<uint8_t> bytes;
  // The first path that opens is used and the others are not tried.
  for (const char* path : {"/usr/share/terminfo/x/xterm",
                           "/lib/terminfo/x/xterm", "/etc/terminfo/x/xterm"}) {
    FILE* file = fopen(path, "rb");
    if (file == nullptr) continue;
    uint8_t buffer[1 << 16];
    bytes.assign(buffer, buffer + fread(buffer, 1, sizeof buffer, file));
    fclose(file);
    break;
  }
  if (bytes.empty()) GTEST_SKIP() << "no xterm entry in the terminfo database";
  EXPECT_TRUE(terminfoEntryIsWhole(bytes.data(), bytes.size()));
  // The extended part is not looked at: every cut shorter than the legacy
  // part is found, and none longer is taken for one.
  size_t whole = bytes.size();
  while (whole > 0 && terminfoEntryIsWhole(bytes.data(), whole - 1)) --whole;
  // The loop above has stepped down to the shortest size still accepted, which must be more than
  // the bare 12-byte header.
  EXPECT_GT(whole, 12u);
  // That loop stopped at the first refusal, so the shorter sizes are still untried; this makes
  // sure that none of them is accepted.
  for (size_t size = 0; size < whole; ++size) {
    EXPECT_FALSE(terminfoEntryIsWhole(bytes.data(), size)) << size;
  }
}

}  // namespace
}  // namespace terminalHost
