// The terminal's side of the PC screen: turns video memory into the fewest
// practical bytes for a terminal described by terminfo.
#pragma once

#include <string>
#include <vector>

#include "hosts/terminal/capabilities.h"  // TerminalCaps
#include "machine/emulated/emulated_machine.h"  // PcScreen

class ScreenRenderer {
 public:
  explicit ScreenRenderer(TerminalCaps caps);

  // Cells outside the terminal are never drawn.
  void setTerminalSize(int rows, int cols);
  // Terminal content unknown: redraw every touched cell next time.
  void forget();
  // Bytes that bring the terminal from what it shows to `screen`: only
  // touched cells that differ from what the terminal shows, then the cursor.
  // "" when nothing changed.
  std::string render(const PcScreen& screen);
  // Bytes that leave the terminal as found: attributes and cursor style
  // reset, cursor visible at the hardware cursor of `screen`.
  std::string leave(const PcScreen& screen);
  // Bytes that clear `rows` × `cols` cells at the top left (a video mode
  // set); what the terminal shows there becomes blanks in attribute 07h.
  std::string clearArea(int rows, int cols);

 private:
  // The terminal's look of one cell: which SGR state it is drawn in.
  struct Pen {
    int foreground = -1;  // ANSI colour, -1 = terminal default
    int background = -1;  // ANSI colour, -1 = terminal default
    bool bold = false;
    bool blink = false;
    bool reverse = false;
    bool underline = false;
    bool operator==(const Pen&) const = default;
  };
  // What the terminal shows at one cell as far as we know.
  struct Shown {
    uint16_t cell = 0;   // character and attribute last written there
    bool known = false;  // false: the terminal may show anything
    bool mono = false;   // written with monochrome attributes
  };

  Pen penFor(uint8_t attribute, bool mono) const;
  Pen wantedPen(Pen want, bool blank) const;
  bool needsReset(const Pen& want) const;
  void setPen(const Pen& want, bool blank);
  uint8_t glyphOf(uint16_t cell, bool mono) const;
  bool bridge(const PcScreen& screen, int row, int col, bool mono,
              size_t moveBytes);
  void moveTo(const PcScreen* screen, int row, int col, bool mono);
  void putGlyph(uint8_t ch);
  void advanceCursor();
  void drawCursor(const PcScreen& screen, bool mono);

  TerminalCaps caps_;           // the terminal's sequences
  bool monoCaps_;               // the terminal has fewer than 8 colours
  bool brightColours_;          // 16 or more colours: bright ANSI 8–15
  int termRows_ = 0;            // terminal size; cells outside are skipped
  int termCols_ = 0;
  std::vector<Shown> front_;    // what the terminal shows, kFrontCols per row
  uint8_t glyphBytes_[256];     // bytes each character takes on the terminal
  bool lastMono_;               // the last screen drawn used MDA attributes
  int knownRows_ = 0;           // rows below this hold no known cell
  std::string out_;             // frame bytes, reused so frames don't allocate
  int cursorRow_ = -1;          // terminal cursor, -1 = unknown
  int cursorCol_ = -1;
  bool penKnown_ = false;       // false: SGR state unknown, reset first
  Pen pen_;                     // SGR state in force when penKnown_
  int cursorVisible_ = -1;      // -1 unknown, 0 hidden, 1 shown
  int cursorStyle_ = -1;        // DECSCUSR style last sent, -1 none
};
