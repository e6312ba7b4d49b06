// The renderer keeps a front buffer of what the terminal shows and writes
// only the difference to video memory: changed runs, a cursor move where a run
// starts, an attribute change where the look changes.
// It stays one file of about 900 lines: the pen, the runs and the erase and
// repeat choices all read and update the one front buffer.
#include "hosts/terminal/render.h"

#include <string.h>

#include <algorithm>
#include <utility>

#include "hosts/shared/cp437.h"
#include "hosts/shared/pc_colours.h"
#include "hosts/shared/placement.h"

namespace terminalHost {

namespace {

using sharedHost::kAnsiBright;
using sharedHost::kAnsiOfPc;
using sharedHost::kCubeColours;
using sharedHost::kCubeOfPc;
using sharedHost::kRgbOfPc;

// PcScreen counts rows and columns in a byte, so every screen fits.
constexpr int kFrontRows = 256;
constexpr int kFrontCols = 256;

// Attribute bits.
constexpr uint8_t kIntense = 0x08;         // bit 3: intense foreground
constexpr uint8_t kBlink = 0x80;           // bit 7: blinking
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

// SGR's palette colours: 30–37 and 90–97 the foreground's, 40–47 and
// 100–107 the background's.
constexpr int kSgrForeground = 30;
constexpr int kSgrBackground = 40;
constexpr int kSgrBright = 60;

// Decimal digits of a number 0 or more.
void appendDecimal(std::string& out, int value) {
  char digits[12];
  int n = 0;
  auto magnitude = static_cast<unsigned>(value);
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  while (n > 0) out += digits[--n];
}

// SGR for ANSI colour 0–15 as foreground (kSgrForeground) or background.
void appendAnsiColour(std::string& out, int base, int colour) {
  out += "\x1b[";
  appendDecimal(out, base + (colour & 7) + (colour >= 8 ? kSgrBright : 0));
  out += 'm';
}

// The first index below `n` where `a` and `b` differ (`n`: none), and one
// past the last (0: none); eight bytes at a time.
template <typename T>
int firstDifference(const T* a, const T* b, int n) {
  constexpr int kPer = 8 / sizeof(T);
  int i = 0;
  for (; i + kPer <= n; i += kPer) {
    uint64_t x = 0;
    uint64_t y = 0;
    memcpy(&x, a + i, 8);
    memcpy(&y, b + i, 8);
    if (x != y) break;
  }
  while (i < n && a[i] == b[i]) ++i;
  return i;
}

template <typename T>
int endOfDifference(const T* a, const T* b, int n) {
  constexpr int kPer = 8 / sizeof(T);
  int i = n;
  for (; i >= kPer; i -= kPer) {
    uint64_t x = 0;
    uint64_t y = 0;
    memcpy(&x, a + i - kPer, 8);
    memcpy(&y, b + i - kPer, 8);
    if (x != y) break;
  }
  while (i > 0 && a[i - 1] == b[i - 1]) --i;
  return i;
}

bool isBlankGlyph(uint8_t ch) { return ch == 0x00 || ch == 0x20 || ch == 0xFF; }

// Where a select graphic rendition of plain parameters (ESC [ digits and
// semicolons m) that ends `text` starts; npos when it does not end so.
size_t trailingSgr(const std::string& text) {
  if (text.size() < 3 || text.back() != 'm') return std::string::npos;
  size_t i = text.size() - 1;
  while (i > 0 &&
         ((text[i - 1] >= '0' && text[i - 1] <= '9') || text[i - 1] == ';')) {
    --i;
  }
  if (i < 2 || text[i - 1] != '[' || text[i - 2] != '\x1b') {
    return std::string::npos;
  }
  return i - 2;
}

// The cube needs 256 colours, and entries that setaf takes as entries: where
// it takes red, green and blue instead the PC's own colours go out.
Palette paletteOf(const TerminalCaps& caps) {
  if (caps.palette != Palette::kCube) return caps.palette;
  if (caps.coloursAreRgb) return Palette::kDirect;
  return caps.colours < kCubeColours ? Palette::kTerminal : Palette::kCube;
}

}  // namespace

ScreenRenderer::ScreenRenderer(TerminalCaps caps)
    : caps_(std::move(caps)),
      monoCaps_(caps_.colours < 8 || !caps_.setForeground ||
                !caps_.setBackground),
      brightColours_(caps_.colours >= 16),
      palette_(paletteOf(caps_)),
      lastMono_(monoCaps_),
      rowTail_(kFrontRows),
      rowTailLook_(kFrontRows),
      rowTailKnown_(kFrontRows, 0),
      rowTailDropped_(kFrontRows, 0),
      rowClean_(kFrontRows, 0),
      rowDirty_(kFrontRows, 0),
      rowFrom_(kFrontRows, 0),
      rowTo_(kFrontRows, 0) {
  for (int ch = 0; ch < 256; ++ch) {
    const auto code = static_cast<uint8_t>(ch);
    glyphBytes_[ch] =
        caps_.utf8 ? static_cast<uint8_t>(strlen(sharedHost::cp437ToUtf8(code)))
                   : 1;
    erasable_[ch] = caps_.utf8 ? strcmp(sharedHost::cp437ToUtf8(code), " ") == 0
                               : sharedHost::cp437ToAscii(code) == ' ';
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
  // Only the terminal's rows are ever looked at: the record grows with it,
  // and a frame never pays for clearing rows no terminal has.
  const size_t used =
      static_cast<size_t>(std::min(rows, kFrontRows)) * kFrontCols;
  if (front_.size() < used) front_.resize(used);
  // A terminal reflows or clears on a resize; what it shows is unknown, and
  // the next frame's rows are shown without moving any text.
  top_ = -1;
  forget();
}

int ScreenRenderer::firstShownRow(const PcScreen& screen) const {
  const int last = screen.rows - 1;
  if (termRows_ != last || last <= 0) return 0;
  // The cursor's row always shows, the first one too.
  if (screen.cursorRow == 0) return 0;
  if (screen.cursorRow >= last) return 1;
  if (screen.cells == nullptr || screen.touched == nullptr) return 0;
  for (int col = 0; col < screen.cols; ++col) {
    if (sharedHost::showsSomething(screen, last * screen.cols + col)) return 1;
  }
  return 0;
}

// The screen from row `top` on, as if it began there.
PcScreen ScreenRenderer::shownFrom(const PcScreen& screen, int top) {
  if (top == 0) return screen;
  PcScreen shown = screen;
  const int skipped = top * screen.cols;
  if (shown.cells != nullptr) shown.cells += skipped;
  if (shown.touched != nullptr) shown.touched += skipped;
  shown.rows = static_cast<uint8_t>(screen.rows - top);
  shown.cursorRow = static_cast<uint8_t>(
      screen.cursorRow >= top ? screen.cursorRow - top : 0);
  return shown;
}

// The terminal's text moves with the rows it shows, what the program never
// wrote included (the shell's lines it started over): a row up from the
// bottom row, or down from the top one, and the record of what it shows
// moves with it, so that only the row that came in is drawn. Without ind
// or ri the record is forgotten and everything the program wrote is drawn
// again.
void ScreenRenderer::scrollTo(int top) {
  const bool up = top > top_;
  const std::string& scroll = up ? caps_.scrollForward : caps_.scrollReverse;
  const int rows = std::min(termRows_, kFrontRows);
  if (scroll.empty() || rows <= 0 || top_ < 0) {
    top_ = top;
    forget();
    return;
  }
  // A scroll fills the new row with the background in force on some
  // terminals: the default one.
  out_ += caps_.resetAttributes;
  pen_ = Pen{};
  penKnown_ = true;
  moveTo(nullptr, up ? rows - 1 : 0, 0, lastMono_);
  out_ += scroll;
  cursorRow_ = -1;
  cursorCol_ = -1;
  const auto row = [this](int r) {
    return front_.begin() + static_cast<ptrdiff_t>(r) * kFrontCols;
  };
  if (up) {
    std::copy(row(1), row(rows), row(0));
    for (auto cell = row(rows - 1); cell != row(rows); ++cell) {
      cell->known = false;
    }
  } else {
    std::copy_backward(row(0), row(rows - 1), row(rows));
    for (auto cell = row(0); cell != row(1); ++cell) cell->known = false;
    knownRows_ = std::min(knownRows_ + 1, rows);
  }
  std::fill(rowClean_.begin(), rowClean_.end(), 0);
  top_ = top;
}

void ScreenRenderer::forget() {
  // Only rows that were ever drawn can hold known cells.
  const size_t used = static_cast<size_t>(knownRows_) * kFrontCols;
  for (size_t i = 0; i < used; ++i) front_[i].known = false;
  knownRows_ = 0;
  std::fill(rowClean_.begin(), rowClean_.end(), 0);
  planned_ = false;
  penKnown_ = false;
  cursorRow_ = -1;
  cursorCol_ = -1;
  cursorVisible_ = -1;
  cursorStyle_ = -1;
}

// Made at an attribute's first use and kept: every cell asks.
ScreenRenderer::Pen ScreenRenderer::penFor(uint8_t attribute, bool mono) const {
  const size_t i = (mono ? 256U : 0U) + attribute;
  if (penMade_[i] == 0) {
    pens_[i] = makePen(attribute, mono);
    penMade_[i] = 1;
  }
  return pens_[i];
}

ScreenRenderer::Pen ScreenRenderer::makePen(uint8_t attribute,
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
  pen.blink = blink;
  if (palette_ != Palette::kTerminal) {
    pen.foreground = colourOf(attribute & 0x0F);
    pen.background = colourOf(background);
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
  return pen;
}

// A PC colour 0–15 in the palette's own terms (not the terminal's palette).
int ScreenRenderer::colourOf(int pcColour) const {
  if (palette_ == Palette::kDirect) return kDirect | kRgbOfPc[pcColour];
  return kCubeOfPc[pcColour];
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

// Sequences that each set attributes go out as one where they can: two
// SGRs of plain parameters in a row become one with both lists.
void ScreenRenderer::appendSgr(const std::string& sequence) {
  if (sequence.empty()) return;
  const size_t own = trailingSgr(sequence);
  if (own == 0 && sgrStart_ != std::string::npos && sgrEnd_ == out_.size()) {
    out_.pop_back();                                // the 'm'
    if (out_.size() == sgrStart_ + 2) out_ += '0';  // "ESC [ m" is 0
    out_ += ';';
    if (sequence.size() == 3) {
      out_ += '0';
    } else {
      out_.append(sequence, 2, sequence.size() - 3);
    }
    out_ += 'm';
    sgrEnd_ = out_.size();
    return;
  }
  const size_t start = out_.size();
  out_ += sequence;
  sgrStart_ = own == std::string::npos ? own : start + own;
  sgrEnd_ = out_.size();
}

// Foreground and background in one sequence: terminfo's setaf and setab
// (joined by appendSgr), or in direct colour SGR 38;2 and 48;2, the form
// that Tc and COLORTERM promise. xterm-direct's setaf would take a colour
// below 8 for one of the terminal's own, PC black among them, and 8 and up
// as red, green and blue: the terminal's own sixteen go out as the SGR
// numbers of its palette there.
void ScreenRenderer::appendColours(const Pen& want) {
  const bool foreground =
      want.foreground >= 0 && want.foreground != pen_.foreground;
  const bool background =
      want.background >= 0 && want.background != pen_.background;
  if (palette_ != Palette::kDirect) {
    if (foreground) appendPaletteColour(kSgrForeground, want.foreground);
    if (background) appendPaletteColour(kSgrBackground, want.background);
    return;
  }
  if (!foreground && !background) return;
  scratch_ = "\x1b[";
  auto add = [this](int selector, int colour) {
    if (scratch_.size() > 2) scratch_ += ';';
    appendDecimal(scratch_, selector);
    scratch_ += ";2;";
    appendDecimal(scratch_, colour >> 16 & 0xFF);
    scratch_ += ';';
    appendDecimal(scratch_, colour >> 8 & 0xFF);
    scratch_ += ';';
    appendDecimal(scratch_, colour & 0xFF);
  };
  if (foreground) add(38, want.foreground);
  if (background) add(48, want.background);
  scratch_ += 'm';
  appendSgr(scratch_);
}

// One colour by its palette number, as the foreground (`sgrBase`
// kSgrForeground) or the background: setaf or setab, or SGR's own numbers
// where those take red, green and blue (a cube never does: that is direct
// colour).
void ScreenRenderer::appendPaletteColour(int sgrBase, int colour) {
  scratch_.clear();
  if (caps_.coloursAreRgb) {
    appendAnsiColour(scratch_, sgrBase, colour);
  } else {
    const ParamString& set =
        sgrBase == kSgrForeground ? caps_.setForeground : caps_.setBackground;
    set.append(scratch_, colour);
  }
  appendSgr(scratch_);
}

void ScreenRenderer::setPen(const Pen& pen, bool blank) {
  Pen want = wantedPen(pen, blank);
  if (penKnown_ && want == pen_) return;
  if (needsReset(want)) {
    appendSgr(caps_.resetAttributes);
    pen_ = Pen{};
    penKnown_ = true;
    if (blank && !want.reverse && !want.underline) {
      want.foreground = -1;
      want.bold = false;
      want.blink = false;
    }
  }
  if (want.bold && !pen_.bold) appendSgr(caps_.bold);
  if (want.blink && !pen_.blink) appendSgr(caps_.blink);
  if (want.reverse && !pen_.reverse) appendSgr(caps_.reverse);
  if (want.underline && !pen_.underline) appendSgr(caps_.underline);
  appendColours(want);
  pen_ = want;
}

void ScreenRenderer::putGlyph(uint8_t ch) {
  if (caps_.utf8) {
    const char* bytes = sharedHost::cp437ToUtf8(ch);
    if (glyphBytes_[ch] == 1) {
      out_ += bytes[0];
    } else {
      out_.append(bytes, glyphBytes_[ch]);
    }
  } else {
    out_ += sharedHost::cp437ToAscii(ch);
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
bool ScreenRenderer::bridge(const PcScreen& screen, int row, int col, bool mono,
                            size_t moveBytes) {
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
  if (screen == nullptr ||
      !bridge(*screen, row, col, mono, caps_.moveTo.length(row, col))) {
    caps_.moveTo.append(out_, row, col);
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
    const int style = underline ? kStyleBlinkingUnderline : kStyleBlinkingBlock;
    if (style != cursorStyle_) caps_.cursorStyle.append(out_, style);
    cursorStyle_ = style;
  }
  moveTo(&screen, row, col, mono);
  if (cursorVisible_ != 1) out_ += caps_.showCursor;
  cursorVisible_ = 1;
}

// A touched cell that the terminal does not show yet, and that may be
// written (not the bottom-right cell of a terminal that would scroll).
bool ScreenRenderer::needsDrawing(const PcScreen& screen, int row, int col,
                                  bool mono) const {
  const int index = row * screen.cols + col;
  if (screen.touched[index] == 0) return false;
  const Shown& shown = front_[static_cast<size_t>(row * kFrontCols + col)];
  if (shown.known && shown.cell == screen.cells[index] && shown.mono == mono) {
    return false;
  }
  return !(caps_.lastCellScrolls && row == termRows_ - 1 &&
           col == termCols_ - 1);
}

// The background an erase must leave for this cell to show as the PC has
// it (with bce the one in force, else the terminal's default, -1), or
// kNotErasable: a cell the program never wrote, a glyph, underline or
// reverse.
int ScreenRenderer::eraseLook(const PcScreen& screen, int row, int col,
                              bool mono) const {
  const int index = row * screen.cols + col;
  if (screen.touched[index] == 0) return kNotErasable;
  const uint16_t cell = screen.cells[index];
  if (!erasable_[glyphOf(cell, mono)]) return kNotErasable;
  const Pen pen = penFor(static_cast<uint8_t>(cell >> 8), mono);
  if (pen.reverse || pen.underline) return kNotErasable;
  if (!caps_.backColourErase && pen.background != -1) return kNotErasable;
  return pen.background;
}

// The first column of the row's erasable tail (see rowTail_), `cols` being
// the terminal's width.
int ScreenRenderer::rowTail(const PcScreen& screen, int row, int cols,
                            bool mono) {
  const auto r = static_cast<size_t>(row);
  if (rowTailDropped_[r] == frame_) return kFrontCols;
  if (rowTailKnown_[r] != 0) return rowTail_[r];
  rowTailKnown_[r] = 1;
  const int look = eraseLook(screen, row, cols - 1, mono);
  int col = kFrontCols;
  if (look != kNotErasable) {
    // A touched cell the same as its right neighbour looks the same.
    const uint16_t* cells = screen.cells + row * screen.cols;
    const uint8_t* touched = screen.touched + row * screen.cols;
    col = cols - 1;
    while (col > 0 &&
           ((cells[col - 1] == cells[col] && touched[col - 1] != 0) ||
            eraseLook(screen, row, col - 1, mono) == look)) {
      --col;
    }
  }
  rowTail_[r] = col;
  rowTailLook_[r] = look;
  return col;
}

// Finds where the cells up to the end of the terminal can all be erased in
// one look; false when not even the last row's end can.
bool ScreenRenderer::findScreenTail(const PcScreen& screen, int rows, int cols,
                                    bool mono) {
  if (screenTailState_ == 0) {
    screenTailState_ = -1;
    int row = rows - 1;
    if (rowTail(screen, row, cols, mono) < cols) {
      const int look = rowTailLook_[static_cast<size_t>(row)];
      while (row > 0 && rowTail(screen, row, cols, mono) == 0 &&
             rowTail(screen, row - 1, cols, mono) < cols &&
             rowTailLook_[static_cast<size_t>(row - 1)] == look) {
        --row;
      }
      screenTailState_ = 1;
      screenTailRow_ = row;
      screenTailCol_ = rowTail(screen, row, cols, mono);
      screenTailLook_ = look;
    }
  }
  return screenTailState_ == 1;
}

// How many cells from (row, col) on, to the end of the row (rows == 0) or
// of the screen, still need drawing.
int ScreenRenderer::drawingLeft(const PcScreen& screen, int row, int col,
                                int rows, bool mono) const {
  int count = 0;
  const int lastRow = rows == 0 ? row : rows - 1;
  for (int r = row; r <= lastRow; ++r) {
    // The rows this frame does not visit show what they should.
    if (rowDirty_[static_cast<size_t>(r)] == 0) continue;
    // ... nor the cells of a visited row outside its changed span.
    const int to = rowTo_[static_cast<size_t>(r)];
    for (int c = std::max(r == row ? col : 0,
                          static_cast<int>(rowFrom_[static_cast<size_t>(r)]));
         c < to; ++c) {
      if (needsDrawing(screen, r, c, mono)) ++count;
    }
  }
  return count;
}

void ScreenRenderer::markShown(const PcScreen& screen, int row, int col,
                               int count, bool mono) {
  Shown* front = &front_[static_cast<size_t>(row * kFrontCols + col)];
  const uint16_t* cells = screen.cells + row * screen.cols + col;
  for (int k = 0; k < count; ++k) {
    front[k].cell = cells[k];
    front[k].known = true;
    front[k].mono = mono;
  }
  knownRows_ = std::max(knownRows_, row + 1);
}

// At a cell that needs drawing: erases the rest of the terminal (ed) or of
// the row (el) where every cell there looks as an erase leaves it and that
// costs fewer bytes than drawing the cells it would change (each at least
// one byte). `rows` and `cols` are the terminal's size here: an erase
// reaches its edges, which the PC screen must cover. Says how far it
// erased.
ScreenRenderer::Erased ScreenRenderer::eraseToEnd(const PcScreen& screen,
                                                  int row, int col, int rows,
                                                  int cols, bool mono) {
  const int look = eraseLook(screen, row, col, mono);
  if (look == kNotErasable || cols != termCols_) return Erased::kNothing;
  const auto start = [&](const std::string& erase) {
    moveTo(&screen, row, col, mono);
    const uint16_t cell = screen.cells[row * screen.cols + col];
    setPen(penFor(static_cast<uint8_t>(cell >> 8), mono), true);
    out_ += erase;
  };
  if (!caps_.clearToScreenEnd.empty() && rows == termRows_ &&
      findScreenTail(screen, rows, cols, mono) && look == screenTailLook_ &&
      (row > screenTailRow_ ||
       (row == screenTailRow_ && col >= screenTailCol_))) {
    if (drawingLeft(screen, row, col, rows, mono) >
        static_cast<int>(caps_.clearToScreenEnd.size())) {
      start(caps_.clearToScreenEnd);
      markShown(screen, row, col, cols - col, mono);
      for (int r = row + 1; r < rows; ++r) markShown(screen, r, 0, cols, mono);
      return Erased::kScreen;
    }
    // Fewer cells left to draw further on: never worth it in this frame.
    screenTailState_ = -1;
  }
  if (!caps_.clearToEnd.empty() && col >= rowTail(screen, row, cols, mono) &&
      look == rowTailLook_[static_cast<size_t>(row)]) {
    if (drawingLeft(screen, row, col, 0, mono) >
        static_cast<int>(caps_.clearToEnd.size())) {
      start(caps_.clearToEnd);
      markShown(screen, row, col, cols - col, mono);
      return Erased::kRow;
    }
    rowTailDropped_[static_cast<size_t>(row)] = frame_;
  }
  return Erased::kNothing;
}

// Draws the cell at (row, col), which needs drawing, and the same cells
// that follow it and need drawing too, as one repeat (rep) or erase (ech)
// where that is shorter than the glyphs. Returns how many it drew.
int ScreenRenderer::drawRun(const PcScreen& screen, int row, int col, int cols,
                            bool mono) {
  const uint16_t* cells = screen.cells + row * screen.cols;
  const uint16_t cell = cells[col];
  int count = 1;
  while (col + count < cols && cells[col + count] == cell &&
         needsDrawing(screen, row, col + count, mono)) {
    ++count;
  }
  const uint8_t glyph = glyphOf(cell, mono);
  moveTo(&screen, row, col, mono);
  setPen(penFor(static_cast<uint8_t>(cell >> 8), mono), isBlankGlyph(glyph));
  const size_t glyphsBytes = static_cast<size_t>(count) * glyphBytes_[glyph];
  // tmux, mosh and PuTTY repeat only a character of one byte: after a
  // multi-byte one they show it once, and the row comes out short.
  if (count > 1 && caps_.repeat && glyphBytes_[glyph] == 1) {
    const auto byte =
        static_cast<uint8_t>(caps_.utf8 ? sharedHost::cp437ToUtf8(glyph)[0]
                                        : sharedHost::cp437ToAscii(glyph));
    const size_t repeatBytes = caps_.repeat.length(byte, count);
    if (repeatBytes > 0 && repeatBytes < glyphsBytes) {
      caps_.repeat.append(out_, byte, count);
      for (int k = 0; k < count; ++k) advanceCursor();
      markShown(screen, row, col, count, mono);
      return count;
    }
  }
  // ech leaves the cursor where it was: the next cell needs a move.
  if (count > 1 && caps_.eraseChars && caps_.moveTo &&
      eraseLook(screen, row, col, mono) != kNotErasable) {
    if (caps_.eraseChars.length(count) + caps_.moveTo.length(row, col + count) <
        glyphsBytes) {
      caps_.eraseChars.append(out_, count);
      markShown(screen, row, col, count, mono);
      return count;
    }
  }
  for (int k = 0; k < count; ++k) {
    putGlyph(glyph);
    advanceCursor();
  }
  markShown(screen, row, col, count, mono);
  if (isBlankGlyph(glyph)) return count;
  // Text: the cells that follow in the same colours, each a glyph that no
  // erase shows and unlike the next, are drawn here as they would be one by
  // one: at the cursor, in the pen in force, no erase and no repeat. So is a
  // single blank between two such glyphs: no erase reaches past the glyph
  // after it, and a blank keeps the pen in force.
  const auto attribute = static_cast<uint8_t>(cell >> 8);
  const auto isText = [&](uint16_t c) {
    const uint8_t g = glyphOf(c, mono);
    return static_cast<uint8_t>(c >> 8) == attribute && !isBlankGlyph(g) &&
           !erasable_[g];
  };
  const int textFrom = col + count;
  int at = textFrom;
  while (at < cols && cursorRow_ == row && cursorCol_ == at) {
    const uint16_t next = cells[at];
    const uint8_t nextGlyph = glyphOf(next, mono);
    const bool followed = at + 1 < cols;
    if ((followed && cells[at + 1] == next) ||
        !(isText(next) || (static_cast<uint8_t>(next >> 8) == attribute &&
                           followed && isText(cells[at + 1]))) ||
        !needsDrawing(screen, row, at, mono)) {
      break;
    }
    putGlyph(nextGlyph);
    advanceCursor();
    ++at;
  }
  // Each looked only at its own cell: they are marked together.
  markShown(screen, row, textFrom, at - textFrom, mono);
  return at - col;
}

// Marks the rows whose cells or touched flags differ from what the terminal
// was last brought to show there, or that it may not show any more.
void ScreenRenderer::findDirtyRows(const PcScreen& screen, int rows, int cols,
                                   bool mono) {
  if (rows != lastRows_ || cols != lastCols_ || mono != lastLayoutMono_) {
    std::fill(rowClean_.begin(), rowClean_.end(), 0);
    lastRows_ = rows;
    lastCols_ = cols;
    lastLayoutMono_ = mono;
    // Only the rows in use are kept, `cols` cells each.
    const auto used = static_cast<size_t>(rows * cols);
    if (lastCells_.size() < used) {
      lastCells_.resize(used);
      lastTouched_.resize(used);
    }
  }
  std::fill(rowDirty_.begin(), rowDirty_.begin() + rows, 0);
  forChangedRows(screen, 0, rows, cols, false, [&](int r, int from, int to) {
    const auto row = static_cast<size_t>(r);
    rowDirty_[row] = 1;
    rowFrom_[row] = static_cast<uint16_t>(from);
    rowTo_[row] = static_cast<uint16_t>(to);
    rowTailKnown_[row] = 0;
    return true;
  });
}

// Whether rows [first, end) have the cells and touched flags they had when
// the terminal was last brought to show them (the last frame's layout).
bool ScreenRenderer::rowsUnchanged(const PcScreen& screen, int first, int end,
                                   int cols) const {
  const auto kept = static_cast<size_t>(first * cols);
  const auto at = static_cast<size_t>(first * screen.cols);
  if (screen.cols == cols) {  // one block each
    const auto cells = static_cast<size_t>((end - first) * cols);
    return memcmp(&lastCells_[kept], screen.cells + at, cells * 2) == 0 &&
           memcmp(&lastTouched_[kept], screen.touched + at, cells) == 0;
  }
  const auto bytes = static_cast<size_t>(cols);
  for (int r = 0; r < end - first; ++r) {
    const size_t keptRow = kept + static_cast<size_t>(r * cols);
    const size_t atRow = at + static_cast<size_t>(r * screen.cols);
    if (memcmp(&lastCells_[keptRow], screen.cells + atRow, bytes * 2) != 0 ||
        memcmp(&lastTouched_[keptRow], screen.touched + atRow, bytes) != 0) {
      return false;
    }
  }
  return true;
}

// Calls visit(row, from, to), in order, for each row of [first, end) that
// may need drawing and the columns [from, to) where, in the last frame's
// layout (the caller has checked it): a row the terminal may not show as
// it was last brought to, whole; a row it does, when its cells or touched
// flags changed, from the first to the last cell that did. Halves the rows
// while they differ, so that a frame that changes a few rows compares the
// others a block at a time. `differs`: rows [first, end) are known to have
// changed. Stops, false, when visit returns false.
template <typename Visit>
bool ScreenRenderer::forChangedRows(const PcScreen& screen, int first, int end,
                                    int cols, bool differs,
                                    const Visit& visit) const {
  if (first >= end) return true;
  const auto notShown = [&](int from, int to) {
    for (int r = from; r < to; ++r) {
      if (rowClean_[static_cast<size_t>(r)] == 0 && !visit(r, 0, cols)) {
        return false;
      }
    }
    return true;
  };
  if (!differs && rowsUnchanged(screen, first, end, cols)) {
    return notShown(first, end);
  }
  if (end - first == 1) {
    if (rowClean_[static_cast<size_t>(first)] == 0) {
      return visit(first, 0, cols);
    }
    const auto kept = static_cast<size_t>(first * cols);
    const auto at = static_cast<size_t>(first * screen.cols);
    const uint16_t* was = &lastCells_[kept];
    const uint8_t* wasTouched = &lastTouched_[kept];
    const uint16_t* now = screen.cells + at;
    const uint8_t* nowTouched = screen.touched + at;
    const int from = std::min(firstDifference(was, now, cols),
                              firstDifference(wasTouched, nowTouched, cols));
    const int to = std::max(endOfDifference(was, now, cols),
                            endOfDifference(wasTouched, nowTouched, cols));
    return visit(first, from, to);
  }
  const int middle = first + (end - first) / 2;
  if (rowsUnchanged(screen, first, middle, cols)) {
    // Then the change is in the second half.
    return notShown(first, middle) &&
           forChangedRows(screen, middle, end, cols, true, visit);
  }
  return forChangedRows(screen, first, middle, cols, true, visit) &&
         forChangedRows(screen, middle, end, cols, false, visit);
}

// After a frame every row shows what the screen has: the dirty ones are
// kept as they are now.
void ScreenRenderer::keepRows(const PcScreen& screen, int rows, int cols) {
  const auto bytes = static_cast<size_t>(cols);
  for (int r = 0; r < rows; ++r) {
    const auto row = static_cast<size_t>(r);
    if (rowDirty_[row] == 0) continue;
    const auto kept = static_cast<size_t>(r * cols);
    const auto at = static_cast<size_t>(r * screen.cols);
    memcpy(&lastCells_[kept], screen.cells + at, bytes * 2);
    memcpy(&lastTouched_[kept], screen.touched + at, bytes);
    rowClean_[row] = 1;
  }
}

ScreenRenderer::ShownArea ScreenRenderer::shownArea(const PcScreen& whole,
                                                    int top) const {
  const PcScreen screen = shownFrom(whole, top);
  return {screen, screen.mono || monoCaps_,
          std::min({static_cast<int>(screen.rows), termRows_, kFrontRows}),
          std::min({static_cast<int>(screen.cols), termCols_, kFrontCols})};
}

std::string ScreenRenderer::render(const PcScreen& whole) {
  out_.clear();
  sgrStart_ = std::string::npos;
  ++frame_;
  screenTailState_ = 0;
  out_ += caps_.syncBegin;
  const size_t bodyStart = out_.size();
  const int top = firstShownRow(whole);
  if (top != top_) scrollTo(top);
  const auto [screen, mono, rows, cols] = shownArea(whole, top_);
  lastMono_ = mono;
  if (screen.cells != nullptr && screen.touched != nullptr) {
    if (!planned_) findDirtyRows(screen, rows, cols, mono);
    bool erasedToEnd = false;
    for (int r = 0; r < rows && !erasedToEnd; ++r) {
      const auto row = static_cast<size_t>(r);
      if (rowDirty_[row] == 0) continue;
      // Cells outside the row's changed span show what they should.
      const int to = rowTo_[row];
      for (int c = rowFrom_[row]; c < to;) {
        if (!needsDrawing(screen, r, c, mono)) {
          ++c;
          continue;
        }
        const Erased erased = eraseToEnd(screen, r, c, rows, cols, mono);
        erasedToEnd = erased == Erased::kScreen;
        if (erased != Erased::kNothing) break;
        c += drawRun(screen, r, c, cols, mono);
      }
    }
    keepRows(screen, rows, cols);
  }
  planned_ = false;
  drawCursor(screen, mono);
  if (out_.size() == bodyStart) return {};
  out_ += caps_.syncEnd;
  return out_;
}

bool ScreenRenderer::drawsCells(const PcScreen& whole) const {
  const int top = firstShownRow(whole);
  if (top_ >= 0 && top != top_) return true;  // the rows move
  // Named, not bound: the lambda below reads them.
  const ShownArea shown = shownArea(whole, top);
  const PcScreen& screen = shown.screen;
  const bool mono = shown.mono;
  const int rows = shown.rows;
  const int cols = shown.cols;
  if (screen.cells == nullptr || screen.touched == nullptr) return false;
  // A row the last frame left showing what it has now needs nothing, nor
  // the cells of a row that have not changed since: after a frame every
  // touched cell of the rows it visited is shown.
  const bool sameLayout =
      rows == lastRows_ && cols == lastCols_ && mono == lastLayoutMono_;
  bool draws = false;
  const auto look = [&](int r, int from, int to) {
    for (int c = from; c < to; ++c) {
      if (needsDrawing(screen, r, c, mono)) {
        draws = true;
        return false;
      }
    }
    return true;
  };
  if (sameLayout) {
    forChangedRows(screen, 0, rows, cols, false, look);
  } else {
    for (int r = 0; r < rows && !draws; ++r) look(r, 0, cols);
  }
  return draws;
}

// drawsCells' answer, the dirty rows found as render would find them next
// (planned_) where nothing comes before that in render: no scroll, no
// forgetting.
bool ScreenRenderer::planFrame(const PcScreen& whole) {
  planned_ = false;
  const int top = firstShownRow(whole);
  if (top_ < 0 || top != top_) return drawsCells(whole);
  const auto [screen, mono, rows, cols] = shownArea(whole, top);
  if (screen.cells == nullptr || screen.touched == nullptr) return false;
  findDirtyRows(screen, rows, cols, mono);
  planned_ = true;
  for (int r = 0; r < rows; ++r) {
    const auto row = static_cast<size_t>(r);
    if (rowDirty_[row] == 0) continue;
    const int to = rowTo_[row];
    for (int c = rowFrom_[row]; c < to; ++c) {
      if (needsDrawing(screen, r, c, mono)) return true;
    }
  }
  return false;
}

std::string ScreenRenderer::leave(const PcScreen& screen) {
  out_.clear();
  sgrStart_ = std::string::npos;
  out_ += caps_.resetAttributes;
  pen_ = Pen{};
  penKnown_ = true;
  out_ += caps_.resetCursorStyle;
  cursorStyle_ = -1;
  if (termRows_ > 0 && termCols_ > 0) {
    const int row = std::clamp(static_cast<int>(screen.cursorRow) - shownTop(),
                               0, termRows_ - 1);
    const int col = std::min(static_cast<int>(screen.cursorCol), termCols_ - 1);
    moveTo(nullptr, row, col, lastMono_);
  }
  out_ += caps_.showCursor;
  cursorVisible_ = 1;
  return out_;
}

std::string ScreenRenderer::clearArea(int rows, int cols) {
  out_.clear();
  sgrStart_ = std::string::npos;
  rows = std::min({rows, termRows_, kFrontRows});
  cols = std::min({cols, termCols_, kFrontCols});
  planned_ = false;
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
    rowClean_[static_cast<size_t>(r)] = 0;
    for (int c = 0; c < cols; ++c) {
      front[c].cell = kBlankCell;
      front[c].known = true;
      front[c].mono = lastMono_;
    }
    if (skipLast) front[cols - 1].known = false;
  }
  return out_;
}

}  // namespace terminalHost
