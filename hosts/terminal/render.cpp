// The renderer keeps a front buffer of what the terminal shows and writes
// only the difference to video memory: changed runs, a cursor move where a run
// starts, an attribute change where the look changes.
#include "hosts/terminal/render.h"

#include <string.h>

#include <algorithm>
#include <utility>

#include "hosts/terminal/cp437.h"

namespace {

// PcScreen counts rows and columns in a byte, so every screen fits.
constexpr int kFrontRows = 256;
constexpr int kFrontCols = 256;

// PC colour number (blue is 1, red 4) to ANSI colour number (red is 1, blue 4).
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
// ANSI colours 8–15 are the bright versions of 0–7.
constexpr int kAnsiBright = 8;

// Attribute bits.
constexpr uint8_t kIntense = 0x08;  // bit 3: intense foreground
constexpr uint8_t kBlink = 0x80;    // bit 7: blinking
constexpr uint8_t kMdaVisibleBits = 0x77;  // MDA shows nothing when these are 0

// A mode set leaves blanks in light grey on black.
constexpr uint8_t kBlankAttribute = 0x07;

// Unchanged cells between two runs are rewritten instead of moving the cursor
// when that is shorter; a cursor address is rarely more than this many bytes.
constexpr int kMaxBridge = 10;

// The cursor shape word: start line in the high byte (bit 5 switches the
// cursor off), end line in the low byte; lines count 0–31.
constexpr int kScanLineMask = 0x1F;
// Scan lines per cell when the BIOS has not said (the CGA's 8×8 cell).
constexpr int kDefaultCharHeight = 8;
// A cursor no taller than a third of the cell, in its lower half, looks like
// an underline; anything bigger (the half and full blocks) like a block.
constexpr int kUnderlineFraction = 3;

// DECSCUSR styles; the PC's cursor blinks.
constexpr int kStyleBlinkingBlock = 1;
constexpr int kStyleBlinkingUnderline = 3;

bool isBlankGlyph(uint8_t ch) { return ch == 0x00 || ch == 0x20 || ch == 0xFF; }

}  // namespace

ScreenRenderer::ScreenRenderer(TerminalCaps caps)
    : caps_(std::move(caps)),
      monoCaps_(caps_.colours < 8 || !caps_.setForeground ||
                !caps_.setBackground),
      brightColours_(caps_.colours >= 16),
      front_(static_cast<size_t>(kFrontRows) * kFrontCols),
      lastMono_(monoCaps_) {
  for (int ch = 0; ch < 256; ++ch) {
    glyphBytes_[ch] = caps_.utf8 ? static_cast<uint8_t>(strlen(
                                       cp437ToUtf8(static_cast<uint8_t>(ch))))
                                 : 1;
  }
  // A frame is a few kilobytes at most; reserving once keeps frames from
  // growing the buffer piece by piece.
  out_.reserve(16384);
}

void ScreenRenderer::setTerminalSize(int rows, int cols) {
  rows = std::max(rows, 0);
  cols = std::max(cols, 0);
  if (rows == termRows_ && cols == termCols_) return;
  termRows_ = rows;
  termCols_ = cols;
  // A terminal reflows or clears on a resize; what it shows is unknown.
  forget();
}

void ScreenRenderer::forget() {
  // Only rows that were ever drawn can hold known cells.
  const size_t used = static_cast<size_t>(knownRows_) * kFrontCols;
  for (size_t i = 0; i < used; ++i) front_[i].known = false;
  knownRows_ = 0;
  penKnown_ = false;
  cursorRow_ = -1;
  cursorCol_ = -1;
  cursorVisible_ = -1;
  cursorStyle_ = -1;
}

ScreenRenderer::Pen ScreenRenderer::penFor(uint8_t attribute,
                                           bool mono) const {
  Pen pen;
  const bool blink = (attribute & kBlink) != 0 && !caps_.blink.empty();
  const bool intense = (attribute & kIntense) != 0;
  const int foreground = attribute & 0x07;
  const int background = (attribute >> 4) & 0x07;
  if (mono) {
    if ((attribute & kMdaVisibleBits) == 0) return pen;  // invisible: a blank
    pen.underline =
        foreground == 1 && background == 0 && !caps_.underline.empty();
    pen.reverse = foreground == 0 && background == 7 && !caps_.reverse.empty();
    pen.bold = intense && !caps_.bold.empty();
    pen.blink = blink;
    return pen;
  }
  pen.foreground = kAnsiOfPc[foreground];
  if (intense) {
    if (brightColours_) {
      pen.foreground += kAnsiBright;
    } else {
      pen.bold = !caps_.bold.empty();
    }
  }
  pen.background = kAnsiOfPc[background];
  pen.blink = blink;
  return pen;
}

uint8_t ScreenRenderer::glyphOf(uint16_t cell, bool mono) const {
  const uint8_t attribute = static_cast<uint8_t>(cell >> 8);
  if (mono && (attribute & kMdaVisibleBits) == 0) return ' ';
  return static_cast<uint8_t>(cell & 0xFF);
}

// A blank shows only its background (and underline or reverse), so the ink
// in force is kept rather than changed for it.
ScreenRenderer::Pen ScreenRenderer::wantedPen(Pen want, bool blank) const {
  if (blank && penKnown_ && !want.reverse && !want.underline) {
    want.foreground = pen_.foreground;
    want.bold = pen_.bold;
    want.blink = pen_.blink;
  }
  return want;
}

// SGR can only add attributes; taking one away (or going back to the
// terminal's default colours) needs sgr0 and a fresh start.
bool ScreenRenderer::needsReset(const Pen& want) const {
  if (!penKnown_) return true;
  return (pen_.bold && !want.bold) || (pen_.blink && !want.blink) ||
         (pen_.reverse && !want.reverse) ||
         (pen_.underline && !want.underline) ||
         (pen_.foreground >= 0 && want.foreground < 0) ||
         (pen_.background >= 0 && want.background < 0);
}

void ScreenRenderer::setPen(const Pen& pen, bool blank) {
  Pen want = wantedPen(pen, blank);
  if (penKnown_ && want == pen_) return;
  if (needsReset(want)) {
    out_ += caps_.resetAttributes;
    pen_ = Pen{};
    penKnown_ = true;
    if (blank && !want.reverse && !want.underline) {
      want.foreground = -1;
      want.bold = false;
      want.blink = false;
    }
  }
  if (want.bold && !pen_.bold) out_ += caps_.bold;
  if (want.blink && !pen_.blink) out_ += caps_.blink;
  if (want.reverse && !pen_.reverse) out_ += caps_.reverse;
  if (want.underline && !pen_.underline) out_ += caps_.underline;
  if (want.foreground >= 0 && want.foreground != pen_.foreground) {
    out_ += caps_.setForeground(want.foreground);
  }
  if (want.background >= 0 && want.background != pen_.background) {
    out_ += caps_.setBackground(want.background);
  }
  pen_ = want;
}

void ScreenRenderer::putGlyph(uint8_t ch) {
  if (caps_.utf8) {
    out_.append(cp437ToUtf8(ch), glyphBytes_[ch]);
  } else {
    out_ += cp437ToAscii(ch);
  }
}

void ScreenRenderer::advanceCursor() {
  ++cursorCol_;
  // After the last column the terminal sits in its pending-wrap state, where
  // terminals disagree on the column; the next cell moves explicitly.
  if (cursorCol_ >= termCols_) {
    cursorRow_ = -1;
    cursorCol_ = -1;
  }
}

// Rewrites the unchanged cells from the cursor up to `col` on the same row
// when that costs fewer bytes than `moveBytes` and no attribute change.
bool ScreenRenderer::bridge(const PcScreen& screen, int row, int col,
                            bool mono, size_t moveBytes) {
  if (!penKnown_ || cursorRow_ != row || cursorCol_ < 0 || cursorCol_ >= col ||
      col - cursorCol_ > kMaxBridge) {
    return false;
  }
  size_t bytes = 0;
  for (int c = cursorCol_; c < col; ++c) {
    const int index = row * screen.cols + c;
    const Shown& shown = front_[static_cast<size_t>(row * kFrontCols + c)];
    const uint16_t cell = screen.cells[index];
    // Only cells the program wrote and the terminal already shows as such.
    if (screen.touched[index] == 0 || !shown.known || shown.cell != cell ||
        shown.mono != mono) {
      return false;
    }
    const uint8_t glyph = glyphOf(cell, mono);
    const Pen want = wantedPen(penFor(static_cast<uint8_t>(cell >> 8), mono),
                               isBlankGlyph(glyph));
    if (!(want == pen_)) return false;
    bytes += glyphBytes_[glyph];
  }
  if (bytes >= moveBytes) return false;
  for (int c = cursorCol_; c < col; ++c) {
    putGlyph(glyphOf(screen.cells[row * screen.cols + c], mono));
  }
  cursorCol_ = col;
  return true;
}

void ScreenRenderer::moveTo(const PcScreen* screen, int row, int col,
                            bool mono) {
  if (cursorRow_ == row && cursorCol_ == col) return;
  if (!caps_.moveTo) return;
  std::string move = caps_.moveTo(row, col);
  if (screen == nullptr || !bridge(*screen, row, col, mono, move.size())) {
    out_ += move;
  }
  cursorRow_ = row;
  cursorCol_ = col;
}

void ScreenRenderer::drawCursor(const PcScreen& screen, bool mono) {
  const int row = screen.cursorRow;
  const int col = screen.cursorCol;
  const bool inside = row < screen.rows && col < screen.cols &&
                      row < termRows_ && col < termCols_;
  if ((screen.cursorShape & kCursorOff) != 0 || !inside) {
    if (cursorVisible_ != 0) out_ += caps_.hideCursor;
    cursorVisible_ = 0;
    return;
  }
  if (caps_.cursorStyle) {
    const int start = (screen.cursorShape >> 8) & kScanLineMask;
    const int end = screen.cursorShape & kScanLineMask;
    const int height =
        screen.charHeight != 0 ? screen.charHeight : kDefaultCharHeight;
    const bool underline = end >= start && start * 2 >= height &&
                           (end - start + 1) * kUnderlineFraction <= height;
    const int style =
        underline ? kStyleBlinkingUnderline : kStyleBlinkingBlock;
    if (style != cursorStyle_) out_ += caps_.cursorStyle(style);
    cursorStyle_ = style;
  }
  moveTo(&screen, row, col, mono);
  if (cursorVisible_ != 1) out_ += caps_.showCursor;
  cursorVisible_ = 1;
}

std::string ScreenRenderer::render(const PcScreen& screen) {
  out_.clear();
  out_ += caps_.syncBegin;
  const size_t bodyStart = out_.size();
  const bool mono = screen.mono || monoCaps_;
  lastMono_ = mono;
  const int rows = std::min({static_cast<int>(screen.rows), termRows_, kFrontRows});
  const int cols = std::min({static_cast<int>(screen.cols), termCols_, kFrontCols});
  if (screen.cells != nullptr && screen.touched != nullptr) {
    for (int r = 0; r < rows; ++r) {
      const uint16_t* cells = screen.cells + r * screen.cols;
      const uint8_t* touched = screen.touched + r * screen.cols;
      Shown* front = &front_[static_cast<size_t>(r * kFrontCols)];
      for (int c = 0; c < cols; ++c) {
        if (touched[c] == 0) continue;
        const uint16_t cell = cells[c];
        Shown& shown = front[c];
        if (shown.known && shown.cell == cell && shown.mono == mono) continue;
        if (caps_.lastCellScrolls && r == termRows_ - 1 &&
            c == termCols_ - 1) {
          continue;
        }
        const uint8_t glyph = glyphOf(cell, mono);
        moveTo(&screen, r, c, mono);
        setPen(penFor(static_cast<uint8_t>(cell >> 8), mono),
               isBlankGlyph(glyph));
        putGlyph(glyph);
        advanceCursor();
        shown.cell = cell;
        shown.known = true;
        shown.mono = mono;
        knownRows_ = std::max(knownRows_, r + 1);
      }
    }
  }
  drawCursor(screen, mono);
  if (out_.size() == bodyStart) return {};
  out_ += caps_.syncEnd;
  return out_;
}

std::string ScreenRenderer::leave(const PcScreen& screen) {
  out_.clear();
  out_ += caps_.resetAttributes;
  pen_ = Pen{};
  penKnown_ = true;
  out_ += caps_.resetCursorStyle;
  cursorStyle_ = -1;
  if (termRows_ > 0 && termCols_ > 0) {
    const int row = std::min(static_cast<int>(screen.cursorRow), termRows_ - 1);
    const int col = std::min(static_cast<int>(screen.cursorCol), termCols_ - 1);
    moveTo(nullptr, row, col, lastMono_);
  }
  out_ += caps_.showCursor;
  cursorVisible_ = 1;
  return out_;
}

std::string ScreenRenderer::clearArea(int rows, int cols) {
  out_.clear();
  rows = std::min({rows, termRows_, kFrontRows});
  cols = std::min({cols, termCols_, kFrontCols});
  const Pen blank = penFor(kBlankAttribute, lastMono_);
  // el reaches the terminal's right edge, so it is used only where the area
  // does, and only when it fills with the blank's own background.
  const bool erase = !caps_.clearToEnd.empty() && cols >= termCols_ &&
                     (blank == Pen{} || caps_.backColourErase);
  for (int r = 0; r < rows; ++r) {
    moveTo(nullptr, r, 0, lastMono_);
    setPen(blank, false);
    // A blank in the bottom-right cell would scroll such a terminal, as a
    // glyph would; that cell keeps what it shows.
    const bool skipLast = !erase && caps_.lastCellScrolls &&
                          r == termRows_ - 1 && cols == termCols_;
    if (erase) {
      out_ += caps_.clearToEnd;
    } else {
      for (int c = 0; c < (skipLast ? cols - 1 : cols); ++c) {
        out_ += ' ';
        advanceCursor();
      }
    }
    Shown* front = &front_[static_cast<size_t>(r * kFrontCols)];
    knownRows_ = std::max(knownRows_, r + 1);
    for (int c = 0; c < cols; ++c) {
      front[c].cell = kBlankCell;
      front[c].known = true;
      front[c].mono = lastMono_;
    }
    if (skipLast) front[cols - 1].known = false;
  }
  return out_;
}
