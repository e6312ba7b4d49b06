// Drives the terminal renderer with arbitrary screens and replays what it
// writes on a small terminal of its own. The terminal understands the
// sequences of the terminfo entries the program meets (the renderer gets
// them from terminfo exactly as the program does) and keeps, per cell, the
// glyph and the SGR state it was written in. After every frame each cell the
// program wrote must show as the PC shows it: the glyph of code page 437,
// the PC's colours (in ANSI order from the terminal's palette, as the
// nearest entries of the 256-colour palette, or as their own red, green and
// blue), or in monochrome the MDA's attributes
// (underline, reverse, intense, blink, invisible); the cursor must stand
// where the BIOS has it, or be hidden. Anything a terminal would misread (a
// raw control byte, a scroll, a glyph that relies on the line wrap, a cell
// the program never wrote) aborts.
//
// Input: a byte chooses the terminal entry, one its variant (UTF-8 or not,
// colours switched off, synchronized output, no el, a monochrome adapter)
// and one the palette and the erasing it offers (no bce, no rep, no ech, no
// ed); two give the terminal's size and two seed what it shows before the
// program; then operations, each an operation byte followed by its argument
// bytes. Missing bytes read as 0.

#include <stddef.h>
#include <stdint.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "hosts/shared/cp437.h"
#include "hosts/shared/test_support/owned_screen.h"
#include "hosts/terminal/render.h"
#include "hosts/terminal/test_support/terminal_caps_fixture.h"

using terminalHost::Cap;
using terminalHost::capsFrom;
using terminalHost::Palette;
using terminalHost::readTerminfoEntry;
using terminalHost::ScreenRenderer;
using terminalHost::TerminalCaps;
using terminalHost::TerminfoValues;
using terminalHost::xtermDirectLikeTerminfo;
using terminalHost::xtermLikeTerminfo;

namespace {

// --- Input -----------------------------------------------------------------

FuzzInput input;

// TARVO_RENDER_FUZZ_OUT names a file that gets every byte the renderer
// writes, so that two builds can be compared on one corpus.
FILE* rendered = nullptr;

const std::string& Rendered(const std::string& out) {
  if (rendered != nullptr) {
    fwrite(out.data(), 1, out.size(), rendered);
    fflush(rendered);
  }
  return out;
}

// --- Terminals -------------------------------------------------------------

// Entries the program is run on, from Debian's ncurses-base: 256, 8 and no
// colours, with and without xenl (am without xenl scrolls at the
// bottom-right cell), padding in vt100, cursor styles in tmux, "\E[0;10m"
// resets, cursors switched by private modes of their own. A machine without
// them fuzzes the built-in entry alone.
constexpr const char* kEntryNames[] = {
    "xterm-256color",
    "xterm",
    "xterm-color",
    "xterm-mono",
    "vt100",
    "vt220",
    "linux",
    "screen-256color",
    "tmux-256color",
    "rxvt-unicode-256color",
    "ansi",
    "cons25",
    "sun",
    "mach-color",
    "Eterm",
};

struct Terminal {
  const char* name;
  TerminalCaps caps;
  bool autoMargin;  // am: a glyph in the last column moves the cursor on
  bool eatNewline;  // xenl: ... only when the next glyph comes (pending wrap)
};
std::vector<Terminal> terminals;

std::string Csi(const std::string& body) { return "\x1b[" + body; }

Terminal TerminalOf(const char* name, const TerminfoValues& values) {
  return {name, capsFrom(values, true), values.flag(Cap::kAutoMargin),
          values.flag(Cap::kEatNewline)};
}

// The system's entries, and an xterm-like one written out by hand, so that
// the target runs without a terminfo database too, with its direct-colour
// variant (setaf takes 8 and up as red, green and blue).
void LoadTerminals() {
  for (const char* name : kEntryNames) {
    TerminfoValues values;
    if (!readTerminfoEntry(name, values)) continue;
    Terminal t = TerminalOf(name, values);
    if (!t.caps.moveTo) continue;  // the program refuses such a terminal
    terminals.push_back(std::move(t));
  }
  terminals.push_back(TerminalOf("built-in", xtermLikeTerminfo()));
  terminals.push_back(TerminalOf("built-in direct", xtermDirectLikeTerminfo()));
}

// --- The model terminal ----------------------------------------------------

// What one cell shows: the glyph (a code point) and the SGR state it was
// written in.
// Marks a direct colour (SGR 38;2 and 48;2) in a Look: kDirect | 0xRRGGBB.
constexpr int kDirect = 1 << 24;

struct Look {
  uint32_t glyph = ' ';
  int foreground = -1;  // -1: the terminal's default; 0–255; or kDirect | RGB
  int background = -1;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  bool underline = false;
  bool other = false;  // any other attribute (dim, italic, strike, a font ...)
  bool operator==(const Look&) const = default;
};

// A byte stream interpreter with the behaviour of a VT100-family terminal
// where it matters: cursor addressing clamps, autowrap as am/xenl say, EL,
// ED and ECH fill as bce says, REP repeats the glyph just written (an ASCII
// one only, as tmux does). The first fault is kept and the rest of the
// stream is not interpreted.
class ModelTerminal {
 public:
  int rows = 0;
  int cols = 0;
  std::vector<Look> cells;
  // Per cell: a glyph or an erase reached it in the last feed.
  std::vector<uint8_t> written;
  Look pen;
  int row = 0;
  int col = 0;
  bool wrapPending = false;
  bool cursorVisible = true;
  int cursorStyle = 0;  // DECSCUSR value last set
  bool sync = false;    // inside a synchronized update
  bool shiftedOut = false;
  bool graphicsG0 = false;  // G0 holds a set other than ASCII
  std::string fault;

  bool utf8 = true;
  bool autoMargin = true;
  bool eatNewline = true;
  bool backColourErase = false;
  bool canHideCursor = true;
  bool lastWasGlyph = false;  // the stream's last item was a glyph ...
  uint32_t lastGlyph = ' ';   // ... this one

  Look& at(int r, int c) { return cells[static_cast<size_t>(r * cols + c)]; }

  // A new size; what the terminal shows afterwards is up to it (reflowed,
  // cleared): the cells become garbage from `seed`.
  void resize(int newRows, int newCols, uint8_t seed) {
    rows = newRows;
    cols = newCols;
    cells.assign(static_cast<size_t>(rows * cols), Look{});
    written.assign(cells.size(), 0);
    row = std::min(row, std::max(rows - 1, 0));
    col = std::min(col, std::max(cols - 1, 0));
    wrapPending = false;
    scramble(seed, false);
  }

  // Another program used the terminal: it left anything in the cells, the
  // SGR state, the cursor and its style.
  void scramble(uint8_t seed, bool moveCursor) {
    uint32_t state = seed * 2654435761u + 1;
    auto next = [&state]() {
      state ^= state << 13;
      state ^= state >> 17;
      state ^= state << 5;
      return state;
    };
    // One random word per cell: glyph, colours (−1 to 254) and attributes.
    auto garbage = [](Look& look, uint32_t bits) {
      look.glyph = 'a' + (bits & 0x0F);
      look.foreground = static_cast<int>(bits >> 4 & 0xFF) - 1;
      look.background = static_cast<int>(bits >> 12 & 0xFF) - 1;
      look.bold = (bits & 1u << 20) != 0;
      look.blink = (bits & 1u << 21) != 0;
      look.reverse = (bits & 1u << 22) != 0;
      look.underline = (bits & 1u << 23) != 0;
      look.other = (bits & 1u << 24) != 0;
    };
    for (Look& cell : cells) garbage(cell, next());
    if ((seed & 1) != 0) garbage(pen, next());
    if (moveCursor && rows > 0 && cols > 0) {
      row = static_cast<int>(next() % static_cast<uint32_t>(rows));
      col = static_cast<int>(next() % static_cast<uint32_t>(cols));
      wrapPending = (seed & 2) != 0 && col == cols - 1;
    }
    // Only a terminal that can hide its cursor has it hidden by others.
    if (canHideCursor) cursorVisible = (seed & 4) != 0;
    cursorStyle = static_cast<int>(next() % 7);
  }

  void feed(const std::string& bytes) {
    std::fill(written.begin(), written.end(), 0);
    size_t i = 0;
    while (i < bytes.size() && fault.empty()) {
      const auto byte = static_cast<uint8_t>(bytes[i]);
      const bool afterGlyph = lastWasGlyph;
      lastWasGlyph = false;
      if (byte == 0x1B) {
        glyphBefore = afterGlyph;
        i = escape(bytes, i);
      } else if (byte == 0x0F) {  // SI: G0 into GL
        shiftedOut = false;
        ++i;
      } else if (byte == 0x0E) {  // SO: G1 into GL
        shiftedOut = true;
        ++i;
      } else if (byte == 0x0A) {  // ind: a line feed
        index();
        ++i;
      } else if (byte < 0x20 || byte == 0x7F) {
        fail("raw control byte " + std::to_string(byte));
      } else if (!utf8) {
        if (byte >= 0x80) {
          fail("byte " + std::to_string(byte) + " in an ASCII locale");
        }
        glyph(byte);
        ++i;
      } else {
        i = utf8Glyph(bytes, i);
      }
    }
  }

 private:
  bool glyphBefore = false;  // a glyph came just before this sequence

  void fail(const std::string& what) {
    if (fault.empty()) fault = what;
  }

  // The text `count` rows up (or down, `count` < 0); the rows that come in
  // are blank in the background an erase leaves. Nothing counts as written:
  // the cells moved.
  void scroll(int count) {
    Look blank;
    blank.background = backColourErase ? pen.background : -1;
    const int moved = std::min(std::abs(count), rows);
    const auto width = static_cast<ptrdiff_t>(cols) * moved;
    if (count > 0) {
      std::move(cells.begin() + width, cells.end(), cells.begin());
      std::fill(cells.end() - width, cells.end(), blank);
    } else {
      std::move_backward(cells.begin(), cells.end() - width, cells.end());
      std::fill(cells.begin(), cells.begin() + width, blank);
    }
  }

  // ind (a line feed, ESC D) scrolls only from the bottom row, ri (ESC M)
  // only from the top one: the renderer moves rows with nothing else.
  void index() {
    if (rows == 0 || row != rows - 1) return fail("index off the bottom row");
    wrapPending = false;
    scroll(1);
  }
  void reverseIndex() {
    if (rows == 0 || row != 0) return fail("reverse index off the top row");
    wrapPending = false;
    scroll(-1);
  }

  size_t utf8Glyph(const std::string& bytes, size_t i) {
    const auto lead = static_cast<uint8_t>(bytes[i]);
    size_t length = 0;
    uint32_t cp = 0;
    uint32_t least = 0;
    if (lead < 0x80) {
      length = 1;
      cp = lead;
    } else if (lead >= 0xC2 && lead < 0xE0) {
      length = 2;
      cp = lead & 0x1Fu;
      least = 0x80;
    } else if (lead >= 0xE0 && lead < 0xF0) {
      length = 3;
      cp = lead & 0x0Fu;
      least = 0x800;
    } else if (lead >= 0xF0 && lead < 0xF5) {
      length = 4;
      cp = lead & 0x07u;
      least = 0x10000;
    } else {
      fail("invalid UTF-8 lead byte");
      return bytes.size();
    }
    if (i + length > bytes.size()) {
      fail("UTF-8 sequence cut short");
      return bytes.size();
    }
    for (size_t k = 1; k < length; ++k) {
      const auto next = static_cast<uint8_t>(bytes[i + k]);
      if ((next & 0xC0) != 0x80) {
        fail("invalid UTF-8 continuation byte");
        return bytes.size();
      }
      cp = cp << 6 | (next & 0x3Fu);
    }
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) {
      fail("invalid UTF-8 sequence");
    } else if (cp >= 0x80 && cp < 0xA0) {
      fail("C1 control character");
    } else {
      glyph(cp);
    }
    return i + length;
  }

  void glyph(uint32_t cp) {
    if (rows == 0 || cols == 0) {
      return fail("glyph on a terminal without cells");
    }
    if (shiftedOut || graphicsG0) {
      return fail("glyph in a graphics character set");
    }
    if (wrapPending) return fail("glyph relies on the line wrap");
    lastWasGlyph = true;
    lastGlyph = cp;
    Look& cell = at(row, col);
    cell = pen;
    cell.glyph = cp;
    written[static_cast<size_t>(row * cols + col)] = 1;
    if (col < cols - 1) {
      ++col;
    } else if (autoMargin && eatNewline) {
      wrapPending = true;
    } else if (autoMargin) {
      col = 0;
      if (++row == rows) {
        fail("the terminal scrolled (bottom-right cell written)");
      }
    }
  }

  // ESC at bytes[i]; returns the index after the sequence.
  size_t escape(const std::string& bytes, size_t i) {
    if (i + 1 >= bytes.size()) {
      fail("escape at the end of the output");
      return bytes.size();
    }
    const char kind = bytes[i + 1];
    if (kind == '[') return controlSequence(bytes, i + 2);
    if (kind == 'D' || kind == 'M') {
      if (kind == 'D') {
        index();
      } else {
        reverseIndex();
      }
      return i + 2;
    }
    if (kind == '(' || kind == ')') {
      if (i + 2 >= bytes.size()) {
        fail("character set designation cut short");
        return bytes.size();
      }
      if (kind == '(') graphicsG0 = bytes[i + 2] != 'B';
      return i + 3;
    }
    if (kind == 'P') {  // DCS up to ST
      const size_t end = bytes.find("\x1b\\", i + 2);
      if (end == std::string::npos) {
        fail("device control string without its end");
        return bytes.size();
      }
      return end + 2;
    }
    fail(std::string("unknown escape sequence ESC ") + kind);
    return bytes.size();
  }

  size_t controlSequence(const std::string& bytes, size_t i) {
    char prefix = 0;
    if (i < bytes.size() && bytes[i] >= 0x3C && bytes[i] <= 0x3F) {
      prefix = bytes[i++];
    }
    std::vector<int> params;
    int value = -1;  // -1: parameter left out
    while (i < bytes.size() &&
           ((bytes[i] >= '0' && bytes[i] <= '9') || bytes[i] == ';')) {
      if (bytes[i] == ';') {
        params.push_back(value);
        value = -1;
      } else {
        value =
            std::min((value < 0 ? 0 : value) * 10 + (bytes[i] - '0'), 100000);
      }
      ++i;
    }
    params.push_back(value);
    std::string intermediates;
    while (i < bytes.size() && bytes[i] >= 0x20 && bytes[i] <= 0x2F) {
      intermediates += bytes[i++];
    }
    if (i >= bytes.size() || bytes[i] < 0x40 || bytes[i] > 0x7E) {
      fail("control sequence without its final byte");
      return bytes.size();
    }
    const char final = bytes[i];
    dispatch(prefix, params, intermediates, final);
    return i + 1;
  }

  // What an erase leaves in a cell: a blank, in the background in force
  // with bce, else in the default one.
  void erase(int r, int c) {
    Look blank;
    blank.background = backColourErase ? pen.background : -1;
    at(r, c) = blank;
    written[static_cast<size_t>(r * cols + c)] = 1;
  }

  static int param(const std::vector<int>& params, size_t n, int absent) {
    return n < params.size() && params[n] > 0 ? params[n] : absent;
  }

  void dispatch(char prefix, const std::vector<int>& params,
                const std::string& intermediates, char final) {
    if (intermediates == " " && final == 'q' && prefix == 0) {
      cursorStyle = param(params, 0, 0);
      return;
    }
    if (!intermediates.empty()) return fail("unknown control sequence");
    if (prefix == 0 && (final == 'H' || final == 'f')) {
      row = std::clamp(param(params, 0, 1), 1, std::max(rows, 1)) - 1;
      col = std::clamp(param(params, 1, 1), 1, std::max(cols, 1)) - 1;
      wrapPending = false;
      return;
    }
    if (prefix == 0 && final == 'm') return selectGraphicRendition(params);
    if (prefix == 0 && (final == 'S' || final == 'T')) {  // SU and SD
      const int count = param(params, 0, 1);
      return scroll(final == 'S' ? count : -count);
    }
    if (prefix == 0 && final == 'K') {
      if (param(params, 0, 0) != 0) {
        return fail("EL other than to the end of the line");
      }
      for (int c = col; c < cols && rows > 0; ++c) erase(row, c);
      wrapPending = false;
      return;
    }
    if (prefix == 0 && final == 'J') {
      if (param(params, 0, 0) != 0) {
        return fail("ED other than to the end of the screen");
      }
      for (int r = row; r < rows; ++r) {
        for (int c = r == row ? col : 0; c < cols; ++c) erase(r, c);
      }
      wrapPending = false;
      return;
    }
    if (prefix == 0 && final == 'X') {
      const int count = param(params, 0, 1);
      for (int c = col; c < std::min(cols, col + count) && rows > 0; ++c) {
        erase(row, c);
      }
      wrapPending = false;
      return;
    }
    if (prefix == 0 && final == 'b') {
      if (!glyphBefore) return fail("REP without a glyph just before");
      // tmux, mosh and PuTTY repeat only ASCII.
      if (lastGlyph >= 0x80) return fail("REP after a multi-byte character");
      const int count = param(params, 0, 1);
      for (int k = 0; k < count && fault.empty(); ++k) glyph(lastGlyph);
      return;
    }
    if (final == 'h' || final == 'l') {
      const bool set = final == 'h';
      for (int mode : params) {
        if (prefix == '?' && mode == 25) {
          cursorVisible = set;
        } else if (prefix == '?' && mode == 2026) {
          sync = set;
        } else if ((prefix == '?' && mode == 12) ||
                   (prefix == 0 && mode == 34)) {
          // cursor blinking and emphasis: no effect on what is checked
        } else {
          return fail("unknown mode " + std::to_string(mode));
        }
      }
      return;
    }
    // The Linux console's and cons25's cursor types, sent with civis/cnorm.
    if ((prefix == '?' && final == 'c') || (prefix == '=' && final == 'C')) {
      return;
    }
    fail(std::string("unknown control sequence, final byte ") + final);
  }

  void selectGraphicRendition(const std::vector<int>& params) {
    for (size_t n = 0; n < params.size(); ++n) {
      const int p = params[n] < 0 ? 0 : params[n];
      if (p == 0) {
        pen = Look{};
      } else if (p == 1) {
        pen.bold = true;
      } else if (p == 4) {
        pen.underline = true;
      } else if (p == 5 || p == 6) {
        pen.blink = true;
      } else if (p == 7) {
        pen.reverse = true;
      } else if (p == 10) {
        // the primary font, part of some entries' sgr0
      } else if (p == 2 || p == 3 || p == 8 || p == 9 || (p >= 11 && p <= 21)) {
        pen.other = true;
      } else if (p == 22) {
        pen.bold = false;
      } else if (p == 24) {
        pen.underline = false;
      } else if (p == 25) {
        pen.blink = false;
      } else if (p == 27) {
        pen.reverse = false;
      } else if (p >= 30 && p <= 37) {
        pen.foreground = p - 30;
      } else if (p >= 40 && p <= 47) {
        pen.background = p - 40;
      } else if (p >= 90 && p <= 97) {
        pen.foreground = p - 90 + 8;
      } else if (p >= 100 && p <= 107) {
        pen.background = p - 100 + 8;
      } else if (p == 39) {
        pen.foreground = -1;
      } else if (p == 49) {
        pen.background = -1;
      } else if ((p == 38 || p == 48) && n + 2 < params.size() &&
                 params[n + 1] == 5 && params[n + 2] >= 0 &&
                 params[n + 2] <= 255) {
        (p == 38 ? pen.foreground : pen.background) = params[n + 2];
        n += 2;
      } else if ((p == 38 || p == 48) && n + 4 < params.size() &&
                 params[n + 1] == 2 && params[n + 2] >= 0 &&
                 params[n + 2] <= 255 && params[n + 3] >= 0 &&
                 params[n + 3] <= 255 && params[n + 4] >= 0 &&
                 params[n + 4] <= 255) {
        (p == 38 ? pen.foreground : pen.background) =
            kDirect | params[n + 2] << 16 | params[n + 3] << 8 | params[n + 4];
        n += 4;
      } else {
        return fail("unknown SGR parameter " + std::to_string(p));
      }
    }
  }
};

// --- What the PC shows -----------------------------------------------------

// PC colour number (blue 1, red 4) to ANSI (red 1, blue 4).
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The PC's sixteen colours, as a VGA shows them.
constexpr int kPcRgb[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA,
                            0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                            0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                            0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// Entry 16–255 of the standard 256-colour palette: the 6 × 6 × 6 cube, then
// the grey ramp.
int PaletteRgb(int entry) {
  if (entry >= 232) {
    const int grey = 8 + 10 * (entry - 232);
    return grey << 16 | grey << 8 | grey;
  }
  constexpr int kLevels[6] = {0, 95, 135, 175, 215, 255};
  const int i = entry - 16;
  return kLevels[i / 36] << 16 | kLevels[i / 6 % 6] << 8 | kLevels[i % 6];
}

// The entry 16–255 nearest each PC colour, found by search.
int nearestEntry[16];

void FindNearestEntries() {
  for (int pc = 0; pc < 16; ++pc) {
    int best = -1;
    int bestDistance = 0;
    for (int entry = 16; entry < 256; ++entry) {
      int distance = 0;
      for (int shift = 0; shift <= 16; shift += 8) {
        const int d =
            (kPcRgb[pc] >> shift & 0xFF) - (PaletteRgb(entry) >> shift & 0xFF);
        distance += d * d;
      }
      if (best < 0 || distance < bestDistance) {
        best = entry;
        bestDistance = distance;
      }
    }
    nearestEntry[pc] = best;
  }
}

uint32_t CodePointOf(const char* utf8) {
  ModelTerminal decoder;
  decoder.resize(1, 2, 0);
  decoder.row = decoder.col = 0;
  decoder.feed(utf8);
  return decoder.at(0, 0).glyph;
}

uint32_t utf8Glyphs[256];

// How a video memory cell must look on the terminal: in colour when both the
// adapter and the terminal have colours, else in the MDA's attributes. What
// the terminal cannot do (no blink, no bold ...) is left out.
Look Expected(uint16_t cell, bool mono, const TerminalCaps& caps) {
  const uint8_t attr = static_cast<uint8_t>(cell >> 8);
  const uint8_t ch = static_cast<uint8_t>(cell);
  Look look;
  const bool intense = (attr & 0x08) != 0;
  const bool blink = (attr & 0x80) != 0 && !caps.blink.empty();
  if (mono) {
    const uint8_t visible = attr & 0x77;
    if (visible == 0) return look;  // nothing shows
    look.underline = visible == 0x01 && !caps.underline.empty();
    look.reverse = visible == 0x70 && !caps.reverse.empty();
    look.bold = intense && !caps.bold.empty();
  } else if (caps.palette == Palette::kDirect) {
    look.foreground = kDirect | kPcRgb[attr & 0x0F];
    look.background = kDirect | kPcRgb[(attr >> 4) & 7];
  } else if (caps.palette == Palette::kCube) {
    look.foreground = nearestEntry[attr & 0x0F];
    look.background = nearestEntry[(attr >> 4) & 7];
  } else {
    look.foreground = kAnsiOfPc[attr & 7];
    look.background = kAnsiOfPc[(attr >> 4) & 7];
    if (intense && caps.colours >= 16) {
      look.foreground += 8;
    } else if (intense) {
      look.bold = !caps.bold.empty();
    }
  }
  look.blink = blink;
  look.glyph = caps.utf8 ? utf8Glyphs[ch]
                         : static_cast<uint8_t>(sharedHost::cp437ToAscii(ch));
  return look;
}

// A blank without underline or reverse shows only its background.
bool LooksAlike(const Look& got, const Look& want) {
  if (want.glyph != ' ' || want.reverse || want.underline) return got == want;
  return got.glyph == ' ' && got.background == want.background &&
         !got.reverse && !got.underline && !got.other;
}

// --- The run ---------------------------------------------------------------

// Video memory, and where the program last began a run of cells.
struct Screen : OwnedScreen {
  int lastWrite = 0;

  void layOut(int newRows, int newCols) {
    OwnedScreen::layOut(newRows, newCols);
    lastWrite = 0;
  }
};

struct Run {
  const Terminal* terminal = nullptr;
  TerminalCaps caps;
  bool monoCaps = false;
  bool lastMono = false;  // the monochrome flag of the last frame drawn
  int termRows = 0;
  int termCols = 0;
  Screen screen;
  ModelTerminal model;
  // FreshCursorStyle's answers by cursor shape and cell height.
  std::map<uint32_t, int> freshStyles;
};

[[noreturn]] void Broken(const Run& run, const std::string& what,
                         const std::string& out) {
  std::fprintf(
      stderr,
      "renderer and terminal disagree on %s (%dx%d, screen %dx%d%s): %s\n",
      run.terminal->name, run.termRows, run.termCols, run.screen.rows,
      run.screen.cols, run.screen.mono ? " mono" : "", what.c_str());
  std::fprintf(stderr, "output:");
  for (char ch : out) {
    const auto byte = static_cast<uint8_t>(ch);
    if (byte >= 0x20 && byte < 0x7F) {
      std::fputc(byte, stderr);
    } else {
      std::fprintf(stderr, "\\x%02x", byte);
    }
  }
  std::fputc('\n', stderr);
  std::abort();
}

void CheckFault(const Run& run, const std::string& out) {
  if (!run.model.fault.empty()) Broken(run, run.model.fault, out);
}

std::string At(int r, int c) {
  return " at " + std::to_string(r) + "," + std::to_string(c);
}

// The cursor style a renderer that knows nothing sends for this screen.
int FreshCursorStyle(Run& run) {
  const uint32_t key = static_cast<uint32_t>(run.screen.cursorShape) << 8 |
                       run.screen.charHeight;
  const auto known = run.freshStyles.find(key);
  if (known != run.freshStyles.end()) return known->second;
  ScreenRenderer fresh(run.caps);
  fresh.setTerminalSize(run.termRows, run.termCols);
  Screen bare = run.screen;
  std::fill(bare.touched.begin(), bare.touched.end(), 0);
  ModelTerminal scratch;
  scratch.cursorStyle = -1;
  scratch.feed(fresh.render(bare.view()));
  run.freshStyles[key] = scratch.cursorStyle;
  return scratch.cursorStyle;
}

void Frame(Run& run, ScreenRenderer& renderer) {
  const PcScreen view = run.screen.view();
  const std::string out = Rendered(renderer.render(view));
  run.lastMono = run.screen.mono || run.monoCaps;
  run.model.feed(out);
  CheckFault(run, out);
  const TerminalCaps& caps = run.caps;
  if (!out.empty() && !caps.syncBegin.empty() &&
      (out.compare(0, caps.syncBegin.size(), caps.syncBegin) != 0 ||
       out.size() < caps.syncEnd.size() ||
       out.compare(out.size() - caps.syncEnd.size(), caps.syncEnd.size(),
                   caps.syncEnd) != 0)) {
    Broken(run, "frame not wrapped in synchronized output", out);
  }
  if (run.model.sync) Broken(run, "synchronized update left open", out);

  // A terminal a row short shows the screen from its first or second row,
  // the cursor's row always.
  const Screen& s = run.screen;
  const int top = renderer.shownTop();
  const bool rowShort = run.termRows == s.rows - 1 && s.rows > 1;
  if (top != 0 && !rowShort)
    Broken(run, "rows moved on a terminal not a row short", out);
  if (rowShort && s.cursorRow < s.rows &&
      (s.cursorRow < top || s.cursorRow - top >= run.termRows)) {
    Broken(run, "the cursor's row is not on the terminal", out);
  }
  const int rows = std::min(s.rows - top, run.termRows);
  const int cols = std::min(s.cols, run.termCols);
  const bool lastCellScrolls = run.caps.lastCellScrolls;
  for (int r = 0; r < run.model.rows; ++r) {
    for (int c = 0; c < run.model.cols; ++c) {
      const bool wrote =
          run.model.written[static_cast<size_t>(r * run.model.cols + c)] != 0;
      const int pcRow = r + top;
      const bool onScreen = pcRow < s.rows && c < s.cols;
      const bool touched =
          onScreen && s.touched[static_cast<size_t>(pcRow * s.cols + c)] != 0;
      if (wrote && !touched) {
        Broken(run, "a cell the program never wrote was drawn" + At(r, c), out);
      }
      if (!touched || r >= rows || c >= cols) continue;
      if (lastCellScrolls && r == run.termRows - 1 && c == run.termCols - 1) {
        continue;
      }
      const uint16_t cell = s.cells[static_cast<size_t>(pcRow * s.cols + c)];
      const Look want = Expected(cell, run.lastMono, caps);
      const Look& got = run.model.at(r, c);
      if (!LooksAlike(got, want)) {
        char detail[160];
        std::snprintf(detail, sizeof detail,
                      " (cell %04X: want U+%04X fg %d bg %d b%d k%d r%d u%d, "
                      "got U+%04X fg %d bg %d b%d k%d r%d u%d o%d)",
                      cell, want.glyph, want.foreground, want.background,
                      want.bold, want.blink, want.reverse, want.underline,
                      got.glyph, got.foreground, got.background, got.bold,
                      got.blink, got.reverse, got.underline, got.other);
        Broken(run, "cell shows the wrong look" + At(r, c) + detail, out);
      }
    }
  }

  const bool on = (s.cursorShape & 0x2000) == 0;
  const int cursorRow = s.cursorRow - top;
  const bool inside = cursorRow >= 0 && cursorRow < rows && s.cursorCol < cols;
  if (on && inside) {
    if (run.model.row != cursorRow || run.model.col != s.cursorCol ||
        run.model.wrapPending) {
      Broken(run,
             "cursor not at the BIOS cursor" + At(s.cursorRow, s.cursorCol),
             out);
    }
    if (!caps.showCursor.empty() && !run.model.cursorVisible) {
      Broken(run, "cursor hidden while the BIOS shows it", out);
    }
    if (caps.cursorStyle && run.model.cursorStyle != FreshCursorStyle(run)) {
      Broken(run, "cursor style differs from a fresh renderer's", out);
    }
  } else if (!caps.hideCursor.empty() && run.model.cursorVisible) {
    Broken(run, "cursor shown while the BIOS hides it", out);
  }

  // Nothing changed since: nothing to write.
  const std::string again = renderer.render(view);
  if (!again.empty()) {
    Broken(run, "an unchanged screen wrote bytes again", again);
  }
}

void Leave(Run& run, ScreenRenderer& renderer) {
  const std::string out = Rendered(renderer.leave(run.screen.view()));
  run.model.feed(out);
  CheckFault(run, out);
  const TerminalCaps& caps = run.caps;
  Look pen = run.model.pen;
  pen.glyph = ' ';
  if (!caps.resetAttributes.empty() && !(pen == Look{})) {
    Broken(run, "attributes left set", out);
  }
  if (!caps.showCursor.empty() && !run.model.cursorVisible) {
    Broken(run, "cursor left hidden", out);
  }
  if (!caps.resetCursorStyle.empty()) {
    ModelTerminal scratch;
    scratch.feed(caps.resetCursorStyle);
    if (run.model.cursorStyle != scratch.cursorStyle) {
      Broken(run, "cursor style left set", out);
    }
  }
  if (run.termRows > 0 && run.termCols > 0) {
    const int r = std::clamp(run.screen.cursorRow - renderer.shownTop(), 0,
                             run.termRows - 1);
    const int c = std::min<int>(run.screen.cursorCol, run.termCols - 1);
    if (run.model.row != r || run.model.col != c || run.model.wrapPending) {
      Broken(run, "cursor left away from the BIOS cursor" + At(r, c), out);
    }
  }
}

// A mode set: the host clears what the old and the new mode covered.
void ModeSet(Run& run, ScreenRenderer& renderer, int rows, int cols) {
  const int clearRows = std::max(run.screen.rows, rows);
  const int clearCols = std::max(run.screen.cols, cols);
  const std::string out = Rendered(renderer.clearArea(clearRows, clearCols));
  run.model.feed(out);
  CheckFault(run, out);
  const Look want = Expected(0x0720, run.lastMono, run.caps);
  const int r1 = std::min(clearRows, run.termRows);
  const int c1 = std::min(clearCols, run.termCols);
  for (int r = 0; r < run.model.rows; ++r) {
    for (int c = 0; c < run.model.cols; ++c) {
      const bool inArea = r < r1 && c < c1;
      if (run.model.written[static_cast<size_t>(r * run.model.cols + c)] != 0 &&
          !inArea) {
        Broken(run, "clearing wrote outside the area" + At(r, c), out);
      }
      if (!inArea) continue;
      if (run.caps.lastCellScrolls && r == run.termRows - 1 &&
          c == run.termCols - 1)
        continue;
      if (!LooksAlike(run.model.at(r, c), want)) {
        Broken(run, "cell not cleared" + At(r, c), out);
      }
    }
  }
  run.screen.layOut(rows, cols);
  // The BIOS blanks the new page with its string instruction: every cell
  // counts as written.
  std::fill(run.screen.touched.begin(), run.screen.touched.end(), 1);
}

// Mostly the usual sizes (80 × 24 among them, a row short of the screen);
// any from none to 71 × 255.
int TerminalRows(uint8_t b) {
  constexpr int kUsual[3] = {25, 43, 24};
  return b < 0x40 ? kUsual[b % 3] : b % 72;
}
int TerminalCols(uint8_t b) { return b < 0x40 ? 80 : b; }

// A size the terminal does not have already: the host hears of the change
// and tells the renderer (which forgets what the terminal shows).
void Resize(Run& run, ScreenRenderer& renderer) {
  const int rows = TerminalRows(input.byte());
  const int cols = TerminalCols(input.byte());
  const uint8_t seed = input.byte();
  if (rows == run.termRows && cols == run.termCols) return;
  run.termRows = rows;
  run.termCols = cols;
  run.model.resize(rows, cols, seed);
  renderer.setTerminalSize(rows, cols);
}

// Characters and attributes read from the input are taken exclusive-or
// these, so that bytes left out (zeros) give a visible letter in a colour
// that shows in monochrome too, rather than blanks that hide the attributes.
constexpr uint8_t kCharBias = 'A';
constexpr uint8_t kAttrBias = 0x17;

enum class Fill { OneCell, Characters, Cells };

// Writes a run of cells as the core's block moves and fills do: row by row
// from a position, wrapping at the end of the page. One cell repeated, the
// characters of a text in one attribute, or each cell its own.
void WriteCells(Screen& s, Fill fill) {
  const int row = input.byte();
  const int col = input.byte();
  const int length = input.byte() % 64 + 1;
  uint8_t attr = static_cast<uint8_t>(input.byte() ^ kAttrBias);
  uint8_t ch = static_cast<uint8_t>(input.byte() ^ kCharBias);
  const int total = s.rows * s.cols;
  if (total == 0) return;
  int index = (row * s.cols + col) % total;
  s.lastWrite = index;
  for (int k = 0; k < length; ++k) {
    if (k > 0 && fill != Fill::OneCell) {
      ch = static_cast<uint8_t>(input.byte() ^ kCharBias);
    }
    if (k > 0 && fill == Fill::Cells) {
      attr = static_cast<uint8_t>(input.byte() ^ kAttrBias);
    }
    s.cells[static_cast<size_t>(index)] = static_cast<uint16_t>(attr << 8 | ch);
    s.touched[static_cast<size_t>(index)] = 1;
    index = (index + 1) % total;
  }
}

// Changes one cell a little after the start of the last run written, so
// that changes between frames land beside cells the terminal already shows
// (the renderer bridges short gaps by rewriting them).
void ChangeNearby(Screen& s) {
  const int offset = input.byte() % 16;
  const uint8_t ch = static_cast<uint8_t>(input.byte() ^ kCharBias);
  const uint8_t attr = input.byte();
  const int total = s.rows * s.cols;
  if (total == 0) return;
  const auto index = static_cast<size_t>((s.lastWrite + offset) % total);
  // Bit 0 of the attribute byte keeps the cell's attribute.
  const uint8_t keep = static_cast<uint8_t>(s.cells[index] >> 8);
  s.cells[index] = static_cast<uint16_t>(
      ((attr & 1) != 0 ? keep : attr ^ kAttrBias) << 8 | ch);
  s.touched[index] = 1;
}

void ForgetCells(Screen& s) {
  const int row = input.byte();
  const int col = input.byte();
  const int length = input.byte() + 1;
  const int total = s.rows * s.cols;
  if (total == 0) return;
  int index = (row * s.cols + col) % total;
  for (int k = 0; k < length; ++k) {
    s.touched[static_cast<size_t>(index)] = 0;
    index = (index + 1) % total;
  }
}

// Shapes the BIOS and the window system set, and any other.
constexpr uint16_t kShapes[] = {0x0607, 0x0E0F, 0x0C0D,          0x0B0C,
                                0x0007, 0x000D, 0x0607 | 0x2000, kCursorOff};
constexpr uint8_t kCharHeights[] = {16, 14, 8, 0};

void SetCursor(Screen& s) {
  s.cursorRow = input.byte();
  s.cursorCol = input.byte();
  const uint8_t shape = input.byte();
  s.cursorShape = shape < 0xF0 ? kShapes[shape % 8] : input.word();
  const uint8_t height = input.byte();
  s.charHeight = height < 0xF0 ? kCharHeights[height % 4]
                               : static_cast<uint8_t>(height & 0x1F);
  // Most cursors stand on the screen.
  if ((shape & 0x10) == 0 && s.rows > 0 && s.cols > 0) {
    s.cursorRow = static_cast<uint8_t>(s.cursorRow % s.rows);
    s.cursorCol = static_cast<uint8_t>(s.cursorCol % s.cols);
  }
}

constexpr int kMaxOperations = 300;

void RunInput() {
  const uint8_t choice = input.byte();
  const uint8_t flags = input.byte();
  const uint8_t offers = input.byte();
  Run run;
  run.terminal = &terminals[choice % terminals.size()];
  run.caps = run.terminal->caps;
  run.caps.utf8 = (flags & 0x01) == 0;
  if ((flags & 0x02) != 0) run.caps.colours = 0;  // colours switched off
  if ((flags & 0x04) != 0) {
    run.caps.syncBegin = Csi("?2026h");
    run.caps.syncEnd = Csi("?2026l");
  }
  if ((flags & 0x08) != 0) run.caps.clearToEnd.clear();
  // The palette as start-up chooses it: the cube only with 256 colours.
  constexpr Palette kPalettes[4] = {Palette::kTerminal, Palette::kCube,
                                    Palette::kDirect, Palette::kTerminal};
  run.caps.palette = kPalettes[offers & 3];
  if (run.caps.palette == Palette::kCube && run.caps.colours < 256) {
    run.caps.palette = Palette::kTerminal;
  }
  // ... and not where setaf takes red, green and blue.
  if (run.caps.palette == Palette::kCube && run.caps.coloursAreRgb) {
    run.caps.palette = Palette::kDirect;
  }
  if ((offers & 0x04) != 0) run.caps.backColourErase = false;
  if ((offers & 0x08) != 0) run.caps.repeat = nullptr;
  if ((offers & 0x10) != 0) run.caps.eraseChars = nullptr;
  if ((offers & 0x20) != 0) run.caps.clearToScreenEnd.clear();
  run.monoCaps = run.caps.colours < 8 || !run.caps.setForeground ||
                 !run.caps.setBackground;
  run.lastMono = run.monoCaps;
  run.screen.mono = (flags & 0x10) != 0;
  run.screen.layOut(25, 80);

  run.model.utf8 = run.caps.utf8;
  run.model.autoMargin = run.terminal->autoMargin;
  run.model.eatNewline = run.terminal->eatNewline;
  run.model.backColourErase = run.caps.backColourErase;
  run.model.canHideCursor = !run.caps.hideCursor.empty();
  run.termRows = TerminalRows(input.byte());
  run.termCols = TerminalCols(input.byte());
  run.model.resize(run.termRows, run.termCols, input.byte());
  run.model.scramble(input.byte(), true);

  ScreenRenderer renderer(run.caps);
  renderer.setTerminalSize(run.termRows, run.termCols);
  for (int n = 0; n < kMaxOperations && !input.empty(); ++n) {
    const uint8_t op = input.byte();
    switch (op % 15) {
      case 0:
        WriteCells(run.screen, Fill::Characters);
        break;
      case 1:
        WriteCells(run.screen, Fill::Cells);
        break;
      case 2:
        WriteCells(run.screen, Fill::OneCell);
        break;
      case 3:
        ForgetCells(run.screen);
        break;
      case 4:
        SetCursor(run.screen);
        break;
      case 5:
      case 6:
        Frame(run, renderer);
        break;
      case 7:
        Resize(run, renderer);
        break;
      case 8:
        // Repaint: the terminal was used by someone else (a stop and
        // continue), same size.
        run.model.scramble(input.byte(), true);
        renderer.setTerminalSize(run.termRows, run.termCols);
        renderer.forget();
        break;
      case 9: {
        const uint8_t rows = input.byte();
        const uint8_t cols = input.byte();
        ModeSet(run, renderer,
                rows < 0xC0 ? (rows % 2 == 0 ? 25 : 43) : rows & 0x3F,
                cols < 0xC0 ? 80 : cols);
        // Mode 7 or mode 3: the adapter's attributes change with the mode.
        run.screen.mono = (input.byte() & 1) != 0;
        break;
      }
      case 10:
        Leave(run, renderer);
        break;
      case 11: {
        // A launched command: the program leaves the terminal, the command
        // prints anything, video memory forgets what it wrote, and the
        // renderer starts from nothing on a terminal that may have changed
        // size.
        Leave(run, renderer);
        run.model.scramble(input.byte(), true);
        std::fill(run.screen.touched.begin(), run.screen.touched.end(), 0);
        if ((input.byte() & 1) != 0) {
          Resize(run, renderer);
        }
        renderer.setTerminalSize(run.termRows, run.termCols);
        renderer.forget();
        break;
      }
      case 12:
        // The same cells under the other adapter's attributes.
        run.screen.mono = !run.screen.mono;
        break;
      case 13:
      case 14:
        ChangeNearby(run.screen);
        break;
      default:
        break;
    }
    // Bit 7 shows a frame after the operation, so that frames come often
    // between the changes without an operation byte of their own.
    if ((op & 0x80) != 0) Frame(run, renderer);
  }
  Frame(run, renderer);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* path = std::getenv("TARVO_RENDER_FUZZ_OUT")) {
    rendered = std::fopen(path, "wb");
  }
  LoadTerminals();
  FindNearestEntries();
  for (int ch = 0; ch < 256; ++ch) {
    utf8Glyphs[ch] =
        CodePointOf(sharedHost::cp437ToUtf8(static_cast<uint8_t>(ch)));
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  input = FuzzInput{data, size, 0};
  RunInput();
  return 0;
}
