// The terminal's side of the PC screen: turns video memory into the fewest
// practical bytes for a terminal described by terminfo.
#pragma once

#include <string>
#include <vector>

#include "hosts/terminal/capabilities.h"        // TerminalCaps
#include "machine/emulated/emulated_machine.h"  // PcScreen

namespace terminalHost {

class ScreenRenderer {
 public:
  explicit ScreenRenderer(TerminalCaps caps);

  // Cells outside the terminal are never drawn.
  void setTerminalSize(int rows, int cols);
  // The first row of `screen` the terminal shows: 0, except on a terminal
  // one row shorter than the screen (80 × 24 for 25 rows), which shows the
  // rows from the second on while the last row shows something or holds
  // the cursor; the cursor's row is always on the terminal.
  int firstShownRow(const PcScreen& screen) const;
  // The first row shown by the last frame: a terminal row is that many rows
  // above the screen's.
  int shownTop() const { return top_ > 0 ? top_ : 0; }
  // Terminal content unknown: redraw every touched cell next time.
  void forget();
  // Bytes that bring the terminal from what it shows to `screen`: only
  // touched cells that differ from what the terminal shows, then the cursor.
  // "" when nothing changed.
  std::string render(const PcScreen& screen);
  // Whether render would write cells, not only move, show or hide the
  // cursor: a touched cell that the terminal does not show as it is (after
  // forget or a resize, every touched cell).
  bool drawsCells(const PcScreen& screen) const;
  // drawsCells, then render when `go(drawsCells)` says so, the rows that
  // changed found once for both (the host's pacing asks before each frame).
  // False, and `bytes` as it was, when go says not yet.
  template <typename Go>
  bool renderIf(const PcScreen& screen, const Go& go, std::string& bytes) {
    const bool draws = planFrame(screen);
    if (!go(draws)) {
      planned_ = false;
      return false;
    }
    bytes = render(screen);
    return true;
  }
  // Bytes that leave the terminal as found: attributes and cursor style
  // reset, cursor visible at the hardware cursor of `screen`.
  std::string leave(const PcScreen& screen);
  // Bytes that clear `rows` × `cols` cells at the top left (a video mode
  // set); what the terminal shows there becomes blanks in attribute 07h.
  std::string clearArea(int rows, int cols);

 private:
  // The terminal's look of one cell: which SGR state it is drawn in.
  struct Pen {
    // A colour number 0–255, kDirect | 0xRRGGBB, or -1 = terminal default.
    int foreground = -1;
    int background = -1;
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

  // Marks a direct colour in a Pen.
  static constexpr int kDirect = 1 << 24;
  // eraseLook's answer for a cell that an erase cannot show.
  static constexpr int kNotErasable = -2;

  bool planFrame(const PcScreen& whole);
  static PcScreen shownFrom(const PcScreen& screen, int top);
  // The rows from `top` as the terminal shows them: the screen, whether it
  // is drawn in mono, and the rows and columns a frame covers.
  struct ShownArea {
    PcScreen screen;
    bool mono;
    int rows;
    int cols;
  };
  ShownArea shownArea(const PcScreen& whole, int top) const;
  void scrollTo(int top);
  Pen penFor(uint8_t attribute, bool mono) const;
  Pen makePen(uint8_t attribute, bool mono) const;
  int colourOf(int pcColour) const;
  void appendColours(const Pen& want);
  void appendPaletteColour(int sgrBase, int colour);
  void appendSgr(const std::string& sequence);
  bool needsDrawing(const PcScreen& screen, int row, int col, bool mono) const;
  int eraseLook(const PcScreen& screen, int row, int col, bool mono) const;
  int rowTail(const PcScreen& screen, int row, int cols, bool mono);
  void findDirtyRows(const PcScreen& screen, int rows, int cols, bool mono);
  bool rowsUnchanged(const PcScreen& screen, int first, int end,
                     int cols) const;
  template <typename Visit>
  bool forChangedRows(const PcScreen& screen, int first, int end, int cols,
                      bool differs, const Visit& visit) const;
  void keepRows(const PcScreen& screen, int rows, int cols);
  bool findScreenTail(const PcScreen& screen, int rows, int cols, bool mono);
  int drawingLeft(const PcScreen& screen, int row, int col, int rows,
                  bool mono) const;
  void markShown(const PcScreen& screen, int row, int col, int count,
                 bool mono);
  // How far eraseToEnd erased: not at all, to the row's end, or to the end
  // of the terminal.
  enum class Erased : uint8_t { kNothing, kRow, kScreen };
  Erased eraseToEnd(const PcScreen& screen, int row, int col, int rows,
                    int cols, bool mono);
  int drawRun(const PcScreen& screen, int row, int col, int cols, bool mono);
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

  // The pen of each attribute, in colour and then with MDA attributes,
  // once made (penMade_).
  mutable Pen pens_[512];
  mutable uint8_t penMade_[512] = {};
  TerminalCaps caps_;   // the terminal's sequences
  bool monoCaps_;       // the terminal has fewer than 8 colours
  bool brightColours_;  // 16 or more colours: bright ANSI 8–15
  Palette palette_;     // how PC colours are sent
  bool erasable_[256];  // the character shows as a plain space
  int termRows_ = 0;    // terminal size; cells outside are skipped
  int termCols_ = 0;
  // The screen's row on the terminal's first (firstShownRow); -1 after a
  // resize, until a frame is drawn.
  int top_ = 0;
  std::vector<Shown> front_;  // what the terminal shows, kFrontCols per row
  uint8_t glyphBytes_[256];   // bytes each character takes on the terminal
  bool lastMono_;             // the last screen drawn used MDA attributes
  int knownRows_ = 0;         // rows below this hold no known cell
  std::string out_;           // frame bytes, reused so frames don't allocate
  std::string scratch_;       // one sequence while it is put together
  int cursorRow_ = -1;        // terminal cursor, -1 = unknown
  int cursorCol_ = -1;
  bool penKnown_ = false;   // false: SGR state unknown, reset first
  Pen pen_;                 // SGR state in force when penKnown_
  int cursorVisible_ = -1;  // -1 unknown, 0 hidden, 1 shown
  int cursorStyle_ = -1;    // DECSCUSR style last sent, -1 none
  // The last SGR sequence at the end of out_ starts here (npos: out_ does
  // not end with one), so that the next can join it.
  size_t sgrStart_ = std::string::npos;
  size_t sgrEnd_ = 0;  // ... and out_ ended with it at this size
  // Found when first needed and kept while the row stays as it is: from
  // which column each row's cells to the terminal's right edge can all be
  // erased in one look (kFrontCols: none) and that look; then, per frame,
  // from which cell the same holds to the end of the terminal.
  std::vector<int> rowTail_;
  std::vector<int> rowTailLook_;
  std::vector<uint8_t> rowTailKnown_;
  // The frame in which a row's tail was found not worth erasing.
  std::vector<uint32_t> rowTailDropped_;
  uint32_t frame_ = 0;  // counts render calls
  // A frame visits only the rows that changed: the cells and touched flags
  // each row had when the terminal was last brought to show it (lastCols_
  // per row), whether it still does (rowClean_), which rows this frame
  // visits (rowDirty_) and in each the columns that may need drawing
  // (rowFrom_ to rowTo_). Any other screen layout than the last frame's
  // makes every row dirty.
  std::vector<uint16_t> lastCells_;
  std::vector<uint8_t> lastTouched_;
  std::vector<uint8_t> rowClean_;
  std::vector<uint8_t> rowDirty_;
  std::vector<uint16_t> rowFrom_;
  std::vector<uint16_t> rowTo_;
  // planFrame found this frame's dirty rows, render has only to use them.
  bool planned_ = false;
  int lastRows_ = -1;
  int lastCols_ = -1;
  bool lastLayoutMono_ = false;
  int screenTailState_ = 0;  // 0 not yet looked for, 1 found, -1 none
  int screenTailRow_ = 0;
  int screenTailCol_ = 0;
  int screenTailLook_ = 0;
};

}  // namespace terminalHost
