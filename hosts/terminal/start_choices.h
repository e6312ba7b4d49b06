// What start-up decides from what it finds, free of the terminal so that
// tests can call it: whether the screen shows colours and in which palette,
// whether the locale's text is UTF-8, the PC the terminal can show, and our
// raw mode.
#pragma once

#include <stdint.h>
#include <string.h>
#include <termios.h>

#include "hosts/pc/adapter_presets.h"
#include "hosts/terminal/capabilities.h"  // Palette
#include "machine/machine.h"              // kEgaRows

namespace terminalHost {

// Colours when the terminal has at least 8 and NO_COLOR (`noColour`, null
// when unset) is unset or empty.
inline bool showsColour(int terminfoColours, const char* noColour) {
  return terminfoColours >= 8 && (noColour == nullptr || *noColour == 0);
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

// The locale's character set (nl_langinfo(CODESET)) is UTF-8.
inline bool codesetIsUtf8(const char* codeset) {
  return codeset != nullptr &&
         (strcmp(codeset, "UTF-8") == 0 || strcmp(codeset, "utf8") == 0);
}

// A colour terminal tall enough for 43 rows is a VGA; a shorter one an
// MCGA, which has no 43-row mode; without colours, an MDA.
inline hostPc::AdapterKind adapterForTerminal(bool colour, int termRows) {
  if (!colour) return hostPc::AdapterKind::kMda;
  return termRows >= kEgaRows ? hostPc::AdapterKind::kVga
                              : hostPc::AdapterKind::kMcga;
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
