// What start-up decides from what it finds, free of the terminal so that
// tests can call it: whether the screen shows colours and in which palette,
// whether the locale's text is UTF-8, the PC the terminal can show, and our
// raw mode.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>
#include <termios.h>

#include "hosts/shared/adapter_presets.h"
#include "hosts/terminal/capabilities.h"  // Palette, TerminalCaps
#include "machine/machine.h"              // kEgaRows

namespace terminalHost {

// Colours when the terminal has at least 8 and NO_COLOR (`noColour`, null
// when unset) is unset or empty.
inline bool showsColour(int terminfoColours, const char* noColour) {
  return terminfoColours >= 8 && (noColour == nullptr || *noColour == 0);
}

// GNU screen stands between the program and the terminal: STY is set (screen
// sets it in its windows) or TERM is one of screen's (`screen`, `screen.*`,
// `screen-*`), unless tmux is the nearer one: TMUX is set with no STY, or
// TERM is tmux's own inside a screen. Screen 4 drops direct colour, though
// the terminal it runs in may have set COLORTERM, and ignores rep, though
// its entries for some terminals claim it; tmux converts both itself.
inline bool behindGnuScreen(const char* term, const char* sty,
                            const char* tmux) {
  const auto set = [](const char* value) {
    return value != nullptr && *value != 0;
  };
  const auto startsWith = [&](const char* prefix) {
    return term != nullptr && strncmp(term, prefix, strlen(prefix)) == 0;
  };
  const bool tmuxTerm =
      startsWith("tmux") && (term[4] == 0 || term[4] == '-' || term[4] == '.');
  if (set(sty)) return !tmuxTerm;
  const bool screenTerm = startsWith("screen") &&
                          (term[6] == 0 || term[6] == '-' || term[6] == '.');
  return screenTerm && !set(tmux);
}

// How a colour terminal gets the PC's colours: as their own values where
// it takes direct colour (terminfo's RGB or Tc, `directColour`, or
// COLORTERM, `colourTerm`, null when unset, saying truecolor or 24bit), as
// the nearest of the 256-colour palette where it has 256, else as its own
// sixteen; always as its own sixteen when the user keeps its palette.
inline Palette paletteFor(int terminfoColours, bool directColour,
                          const char* colourTerm, bool keepTerminalPalette) {
  if (keepTerminalPalette) return Palette::kTerminal;
  if (directColour ||
      (colourTerm != nullptr && (strcmp(colourTerm, "truecolor") == 0 ||
                                 strcmp(colourTerm, "24bit") == 0))) {
    return Palette::kDirect;
  }
  return terminfoColours >= 256 ? Palette::kCube : Palette::kTerminal;
}

// The palette and rep for the renderer, from the terminal's entry (`caps`)
// and the environment: TERM, COLORTERM, STY and TMUX (each null when unset)
// and --palette=terminal.
inline void fitToSurroundings(TerminalCaps& caps, const char* term,
                              const char* colourTerm, const char* sty,
                              const char* tmux, bool keepTerminalPalette) {
  const bool behindScreen = behindGnuScreen(term, sty, tmux);
  // Behind screen COLORTERM is the outer terminal's, inherited.
  caps.palette =
      paletteFor(caps.colours, caps.directColour,
                 behindScreen ? nullptr : colourTerm, keepTerminalPalette);
  if (behindScreen) caps.repeat = nullptr;
}

// The locale's character set (nl_langinfo(CODESET)) is UTF-8.
inline bool codesetIsUtf8(const char* codeset) {
  return codeset != nullptr &&
         (strcmp(codeset, "UTF-8") == 0 || strcmp(codeset, "utf8") == 0);
}

// Whether `bytes` hold a whole compiled terminfo entry, as term(5) lays one
// out: the magic number (16- or 32-bit numbers), five section sizes, then
// the names, booleans (and a byte that evens them out), numbers, string
// offsets and string table, that many bytes in all. An extended part after
// them is not looked at.
inline bool terminfoEntryIsWhole(const uint8_t* bytes, size_t size) {
  constexpr size_t kHeaderBytes = 12;
  constexpr uint16_t kMagic16 = 0432;   // numbers of 16 bits
  constexpr uint16_t kMagic32 = 01036;  // numbers of 32 bits
  constexpr uint16_t kNegative = 0x8000;
  if (bytes == nullptr || size < kHeaderBytes) return false;
  uint16_t field[kHeaderBytes / 2];
  for (size_t i = 0; i < kHeaderBytes / 2; ++i) {
    field[i] = static_cast<uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
  }
  size_t numberBytes = 0;
  if (field[0] == kMagic16) {
    numberBytes = 2;
  } else if (field[0] == kMagic32) {
    numberBytes = 4;
  } else {
    return false;
  }
  for (size_t i = 1; i < kHeaderBytes / 2; ++i) {
    if ((field[i] & kNegative) != 0) return false;
  }
  const size_t names = field[1], booleans = field[2], numbers = field[3],
               strings = field[4], table = field[5];
  if (names == 0) return false;
  size_t whole = kHeaderBytes + names + booleans;
  whole += whole % 2;
  whole += numbers * numberBytes + strings * 2 + table;
  return size >= whole;
}

// A colour terminal tall enough for 43 rows is a VGA; a shorter one an
// MCGA, which has no 43-row mode; without colours, an MDA.
inline sharedHost::AdapterKind adapterForTerminal(bool colour, int termRows) {
  if (!colour) return sharedHost::AdapterKind::kMda;
  return termRows >= kEgaRows ? sharedHost::AdapterKind::kVga
                              : sharedHost::AdapterKind::kMcga;
}

// Raw mode: no echo, no line editing, no signals from keys, no flow
// control; reads never block (poll does the waiting).
inline struct termios rawModeOf(const struct termios& original) {
  struct termios raw = original;
  raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INLCR | IGNCR | INPCK |
                                        ISTRIP | IXON | IXOFF);
  raw.c_cflag |= CS8;
  // OPOST stays: the renderer places text with cup and never relies on a
  // bare line feed, and the launched commands' output needs it anyway.
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  return raw;
}

}  // namespace terminalHost
