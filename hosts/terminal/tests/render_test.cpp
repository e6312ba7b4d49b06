#include "hosts/terminal/render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "hosts/shared/cp437.h"
#include "hosts/shared/test_support/owned_screen.h"
#include "hosts/terminal/test_support/terminal_caps_fixture.h"

namespace terminalHost {

namespace {

constexpr char kEsc = '\x1b';

// The fake terminal's capabilities, from the capability table: every
// sequence is ESC and a readable tag (its terminfo name and parameters,
// "<cup3,4>", "<setaf7>"), so a test can both read the output and replay
// it. No synchronized output, erase or repeat unless a test offers them.
TerminalCaps fakeCaps(int colours = 16,
                      std::initializer_list<Cap> offered = {}) {
  TerminfoValues entry = taggedTerminfo();
  for (Cap optional : {Cap::kSync, Cap::kClearToEnd, Cap::kClearToScreenEnd,
                       Cap::kEraseChars, Cap::kRepeat}) {
    if (std::find(offered.begin(), offered.end(), optional) == offered.end()) {
      entry.set(optional, std::string());
    }
  }
  entry.set(Cap::kColours, colours);
  return capsFrom(entry, true);
}

// Output with the ESC of each fake capability ("\e<cup3,4>") dropped, for
// comparing with literal text; every other control byte shows as \xNN, so
// that a message shows all that went out.
std::string readable(const std::string& out) {
  std::string result;
  for (size_t i = 0; i < out.size(); ++i) {
    const auto byte = static_cast<unsigned char>(out[i]);
    if (byte == static_cast<unsigned char>(kEsc) && i + 1 < out.size() &&
        out[i + 1] == '<') {
      continue;
    }
    if (byte < 0x20 || byte == 0x7F) {
      const char* hex = "0123456789abcdef";
      result += "\\x";
      result += hex[byte >> 4];
      result += hex[byte & 15];
    } else {
      result += out[i];
    }
  }
  return result;
}

// A terminal that understands the fake capabilities: it keeps what every
// cell shows, counts writes per cell and notes anything a real terminal
// would get wrong (raw control bytes, writing past the right edge).
struct FakeTerminal {
  // Serves both as what one cell shows and as the pen. A default Look is a blank without
  // attributes, and -1 is the terminal's own default colour, which differs from an explicit black
  // (0).
  struct Look {
    long glyph = ' ';
    int foreground = -1;
    int background = -1;
    bool bold = false, blink = false, reverse = false, underline = false;
    bool operator==(const Look&) const = default;
  };
  int rows, cols;
  // Row by row: cell r,c is at r * cols + c, so 1,2 is element 102 on a terminal of 100 columns.
  // writes uses the same index.
  std::vector<Look> cells;
  std::vector<int> writes;
  // The colours and attributes in force. glyph() copies it for each cell and fills in the
  // character, so the pen's own glyph does not reach the screen.
  Look pen;
  // -1 until the first cup: output that draws before it has placed the cursor is a fault.
  int row = -1, col = -1;
  long lastGlyph = -1;          // rep repeats it
  bool backColourErase = true;  // erases fill with the background in force
  bool cursorVisible = true;
  int cursorStyle = 0;
  // Collected rather than asserted here, so that a test decides when to check and can print the
  // first one.
  std::vector<std::string> faults;

  FakeTerminal(int r, int c)
      : rows(r),
        cols(c),
        cells(static_cast<size_t>(r * c)),
        writes(static_cast<size_t>(r * c)) {}

  const Look& at(int r, int c) const {
    return cells[static_cast<size_t>(r * cols + c)];
  }
  int writesAt(int r, int c) const {
    return writes[static_cast<size_t>(r * cols + c)];
  }

  void sequence(const std::string& body) {
    if (body == "sgr0") {
      const long glyph = pen.glyph;
      pen = Look{};
      pen.glyph = glyph;
    } else if (body == "bold") {
      pen.bold = true;
    } else if (body == "blink") {
      pen.blink = true;
    } else if (body == "rev") {
      pen.reverse = true;
    } else if (body == "smul") {
      pen.underline = true;
    } else if (body == "civis") {
      cursorVisible = false;
    } else if (body == "cnorm") {
      cursorVisible = true;
    } else if (body == "Se") {
      cursorStyle = 0;
    } else if (body == "Sync1" || body == "Sync2") {
      // checked by the tests that offer them
    } else if (body == "ind" || body == "ri") {
      scroll(body == "ind");
    } else if (body == "el" || body == "ed") {
      for (int r = row; r < (body == "ed" ? rows : row + 1); ++r) {
        for (int c = r == row ? col : 0; c < cols; ++c) erase(r, c);
      }
    } else {
      // A capability with parameters: its name, then numbers.
      const size_t split = body.find_first_of("0123456789");
      const std::string name = body.substr(0, split);
      const std::string args =
          split == std::string::npos ? "" : body.substr(split);
      if (name == "cup" && !args.empty()) {
        row = std::stoi(args);
        col = std::stoi(args.substr(args.find(',') + 1));
      } else if (name == "setaf" && !args.empty()) {
        pen.foreground = std::stoi(args);
      } else if (name == "setab" && !args.empty()) {
        pen.background = std::stoi(args);
      } else if (name == "Ss" && !args.empty()) {
        cursorStyle = std::stoi(args);
      } else if (name == "ech" && !args.empty()) {
        for (int c = col; c < std::min(cols, col + std::stoi(args)); ++c)
          erase(row, c);
      } else if (name == "rep" && !args.empty() && lastGlyph >= 0x80) {
        // tmux, mosh and PuTTY show a character of several bytes once.
        faults.push_back("rep after a multi-byte character");
      } else if (name == "rep" && !args.empty() && lastGlyph >= 0) {
        const long glyph = lastGlyph;
        for (int k = 1; k < std::stoi(args); ++k) this->glyph(glyph);
      } else {
        faults.push_back("unknown sequence " + body);
      }
    }
  }

  // ind on the bottom row moves every row up one, ri on the top row down
  // one; the row that comes in is blank. Elsewhere they move the cursor.
  void scroll(bool up) {
    if (row < 0) {
      faults.push_back("scroll at an unknown cursor position");
      return;
    }
    if (row != (up ? rows - 1 : 0)) {
      row += up ? 1 : -1;
      return;
    }
    const auto width = static_cast<ptrdiff_t>(cols);
    if (up) {
      std::move(cells.begin() + width, cells.end(), cells.begin());
      std::fill(cells.end() - width, cells.end(), Look{});
    } else {
      std::move_backward(cells.begin(), cells.end() - width, cells.end());
      std::fill(cells.begin(), cells.begin() + width, Look{});
    }
  }

  // Fills with the pen's background only when backColourErase is set, otherwise with the default.
  // An erase counts as a write, so the checks that a cell was left alone catch erases as well as
  // glyphs.
  void erase(int r, int c) {
    Look blank;
    blank.background = backColourErase ? pen.background : -1;
    cells[static_cast<size_t>(r * cols + c)] = blank;
    ++writes[static_cast<size_t>(r * cols + c)];
  }

  // Draws with the pen at the cursor and steps one column right. After the last column col equals
  // cols, which is allowed until another glyph arrives: wrapping is not modelled, so the renderer
  // has to move first.
  void glyph(long cp) {
    if (row < 0 || col < 0) {
      faults.push_back("glyph at an unknown cursor position");
      return;
    }
    if (row >= rows || col >= cols) {
      faults.push_back("glyph outside the terminal or relying on wrap at " +
                       std::to_string(row) + "," + std::to_string(col));
      return;
    }
    Look look = pen;
    look.glyph = cp;
    lastGlyph = cp;
    cells[static_cast<size_t>(row * cols + col)] = look;
    ++writes[static_cast<size_t>(row * cols + col)];
    ++col;
  }

  // A colour as direct-colour SGR gives it, apart from the palette's 0-255.
  static constexpr int kRgb = 1 << 24;

  // ECMA-48 SGR, as a system entry's sequences give it: ";" between the
  // parameters, ":" or ";" in the extended colours (38:2::R:G:B, 38;5;N).
  void selectGraphicRendition(const std::string& params) {
    std::vector<std::vector<int>> groups;
    size_t start = 0;
    while (true) {
      const size_t end = params.find(';', start);
      const std::string group = params.substr(start, end - start);
      std::vector<int> values;
      size_t at = 0;
      while (true) {
        const size_t colon = group.find(':', at);
        const std::string value = group.substr(at, colon - at);
        values.push_back(value.empty() ? -1 : std::stoi(value));
        if (colon == std::string::npos) break;
        at = colon + 1;
      }
      groups.push_back(values);
      if (end == std::string::npos) break;
      start = end + 1;
    }
    for (size_t g = 0; g < groups.size(); ++g) {
      const std::vector<int>& values = groups[g];
      const int code = values[0] < 0 ? 0 : values[0];
      if (code == 38 || code == 48) {
        // The rest of the colour: this group's sub-parameters, or the
        // parameters after it.
        std::vector<int> rest(values.begin() + 1, values.end());
        if (rest.empty()) {
          while (g + 1 < groups.size() && rest.size() < 4) {
            rest.push_back(groups[++g][0]);
            if (rest[0] == 5 && rest.size() == 2) break;
          }
        }
        int colour = -1;
        if (rest.size() == 2 && rest[0] == 5) {
          colour = rest[1];
        } else if (rest.size() >= 4 && rest[0] == 2) {
          const size_t rgb = rest.size() - 3;  // 38:2::R:G:B has an empty id
          colour = kRgb | rest[rgb] << 16 | rest[rgb + 1] << 8 | rest[rgb + 2];
        } else {
          faults.push_back("unknown colour in SGR " + params);
        }
        (code == 38 ? pen.foreground : pen.background) = colour;
      } else if (code == 0) {
        const long glyph = pen.glyph;
        pen = Look{};
        pen.glyph = glyph;
      } else if (code == 1) {
        pen.bold = true;
      } else if (code == 4) {
        pen.underline = true;
      } else if (code == 5) {
        pen.blink = true;
      } else if (code == 7) {
        pen.reverse = true;
      } else if (code >= 30 && code <= 37) {
        pen.foreground = code - 30;
      } else if (code >= 90 && code <= 97) {
        pen.foreground = code - 90 + 8;
      } else if (code >= 40 && code <= 47) {
        pen.background = code - 40;
      } else if (code >= 100 && code <= 107) {
        pen.background = code - 100 + 8;
      } else {
        faults.push_back("unknown SGR " + params);
      }
    }
  }

  // A control sequence of a system entry, ESC [ ...: the few the renderer
  // sends in these tests. Returns where it ends.
  size_t controlSequence(const std::string& out, size_t i) {
    size_t end = i + 2;
    while (end < out.size() && (out[end] < 0x40 || out[end] > 0x7E)) ++end;
    if (end >= out.size()) {
      faults.push_back("unfinished control sequence");
      return out.size();
    }
    const std::string params = out.substr(i + 2, end - i - 2);
    const char final = out[end];
    if (final == 'm') {
      selectGraphicRendition(params);
    } else if (final == 'H') {
      const size_t split = params.find(';');
      row = params.empty() ? 0 : std::stoi(params) - 1;
      col = split == std::string::npos
                ? 0
                : std::stoi(params.substr(split + 1)) - 1;
    } else if (final == 'l' && params == "?25") {
      cursorVisible = false;
    } else if (final == 'h' && params == "?25") {
      cursorVisible = true;
    } else {
      faults.push_back("unknown control sequence " + params + final);
    }
    return end + 1;
  }

  void feed(const std::string& out) {
    for (size_t i = 0; i < out.size();) {
      const auto byte = static_cast<unsigned char>(out[i]);
      if (byte == static_cast<unsigned char>(kEsc) && i + 1 < out.size() &&
          out[i + 1] == '[') {
        i = controlSequence(out, i);
        lastGlyph = -1;
        continue;
      }
      if (byte == static_cast<unsigned char>(kEsc) && i + 2 < out.size() &&
          out[i + 1] == '(' && out[i + 2] == 'B') {
        i += 3;  // G0 is ASCII, as it was
        continue;
      }
      if (byte == 0x0F) {
        ++i;  // SI: back to G0, which it is; some entries' sgr0 ends with it
        continue;
      }
      if (byte == static_cast<unsigned char>(kEsc)) {
        const size_t end = out.find('>', i);
        if (i + 1 >= out.size() || out[i + 1] != '<' ||
            end == std::string::npos) {
          faults.push_back("raw escape byte");
          ++i;
          continue;
        }
        const std::string body = out.substr(i + 2, end - i - 2);
        sequence(body);
        if (body.rfind("rep", 0) != 0) lastGlyph = -1;
        i = end + 1;
        continue;
      }
      if (byte < 0x20 || byte == 0x7F) {
        faults.push_back("raw control byte " + std::to_string(byte));
        ++i;
        continue;
      }
      size_t length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
      long cp = byte < 0x80   ? byte
                : byte < 0xE0 ? (byte & 0x1F)
                : byte < 0xF0 ? (byte & 0x0F)
                              : (byte & 0x07);
      for (size_t k = 1; k < length && i + k < out.size(); ++k) {
        cp = (cp << 6) | (static_cast<unsigned char>(out[i + k]) & 0x3F);
      }
      glyph(cp);
      i += length;
    }
  }
};

// The code point a cell's character shows as.
long glyphOf(uint8_t ch) {
  const std::string utf8 = sharedHost::cp437ToUtf8(ch);
  FakeTerminal decoder(1, 1);
  decoder.row = decoder.col = 0;
  decoder.feed(utf8);
  return decoder.at(0, 0).glyph;
}

// The PC has blue in bit 0 and red in bit 2, ANSI the other way round. So 1 and 4 change places,
// as do 3 and 6, and the rest stay.
constexpr int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The look a colour cell must have on a 16-colour terminal.
FakeTerminal::Look colourLook(uint16_t cell) {
  FakeTerminal::Look look;
  const int attr = cell >> 8;
  look.glyph = glyphOf(static_cast<uint8_t>(cell & 0xFF));
  // For 0x1F, white on blue: 7 maps to 7 and the intensity bit adds 8, giving 15; the background 1
  // becomes 4. Bit 7 is blink, so backgrounds have only eight colours.
  look.foreground = kPcToAnsi[attr & 7] + ((attr & 8) ? 8 : 0);
  look.background = kPcToAnsi[(attr >> 4) & 7];
  look.blink = (attr & 0x80) != 0;
  return look;
}

// The renderer, a PC screen and a terminal of the given size, and a frame step.
struct Rig {
  OwnedScreen screen;
  FakeTerminal terminal;
  ScreenRenderer renderer;
  std::string last;

  explicit Rig(TerminalCaps caps = fakeCaps(), int termRows = 30,
               int termCols = 100)
      : terminal(termRows, termCols), renderer(std::move(caps)) {
    renderer.setTerminalSize(termRows, termCols);
  }
  std::string frame() {
    last = renderer.render(screen.view());
    terminal.feed(last);
    return last;
  }
};

std::string moveTag(int row, int col) {
  return "<cup" + std::to_string(row) + "," + std::to_string(col) + ">";
}

// --- the diff -------------------------------------------------------------

TEST(RenderDiff, FirstFrameDrawsTouchedCellsOnly) {
  Rig rig;
  rig.screen.put(0, 0, "AB", 0x1F);
  // Attribute 0x1F is colour 15 on PC blue, ANSI 4. The cursor of this screen is hidden, which the
  // renderer says once, on the first frame and again after forget().
  EXPECT_EQ(readable(rig.frame()), "<cup0,0><sgr0><setaf15><setab4>AB<civis>");
}

TEST(RenderDiff, UnchangedFrameWritesNothing) {
  Rig rig;
  rig.screen.put(3, 10, "Hello", 0x07);
  rig.screen.cursorShape = 0x0E0F;
  rig.screen.cursorRow = 4;
  // Makes sure something was drawn at all; a renderer that draws nothing would pass the checks for
  // an empty second frame.
  ASSERT_NE(rig.frame(), "");
  EXPECT_EQ(rig.frame(), "");
  // Writing the same content again is no change either.
  rig.screen.put(3, 10, "Hello", 0x07);
  EXPECT_EQ(rig.frame(), "");
}

TEST(RenderDiff, WritesOnlyTheChangedRuns) {
  Rig rig;
  rig.screen.touchAll();
  rig.frame();
  rig.screen.put(5, 20, "xyz", 0x07);
  rig.screen.put(9, 0, "q", 0x07);
  // The blanks before never needed an ink, so the first letter sets one.
  EXPECT_EQ(readable(rig.frame()),
            moveTag(5, 20) + "<setaf7>xyz" + moveTag(9, 0) + "q");
}

TEST(RenderDiff, ShortGapIsRewrittenInsteadOfMoving) {
  Rig rig;
  rig.screen.touchAll();
  rig.frame();
  rig.screen.put(2, 10, "a", 0x07);
  rig.screen.put(2, 12, "b", 0x07);  // one unchanged blank between
  rig.screen.put(2, 40, "c", 0x07);  // far away: a move
  EXPECT_EQ(readable(rig.frame()),
            moveTag(2, 10) + "<setaf7>a b" + moveTag(2, 40) + "c");
}

TEST(RenderDiff, ColourChangesOnlyWhereTheColourChanges) {
  Rig rig;
  rig.screen.put(0, 0, "AAA", 0x07);
  rig.screen.put(0, 3, "BBB", 0x0C);
  rig.screen.put(0, 6, "CC", 0x4C);
  EXPECT_EQ(readable(rig.frame()),
            "<cup0,0><sgr0><setaf7><setab0>AAA<setaf9>BBB<setab1>CC<civis>");
}

TEST(RenderDiff, BlanksKeepTheForegroundInForce) {
  Rig rig;
  rig.screen.put(0, 0, "A", 0x07);
  rig.screen.put(0, 1, " ", 0x0E);  // yellow blank: looks like any blank
  rig.screen.put(0, 2, "B", 0x07);
  // The blank's yellow would be <setaf11> and then <setaf7> again for the B, two sequences without
  // a visible effect.
  EXPECT_EQ(readable(rig.frame()), "<cup0,0><sgr0><setaf7><setab0>A B<civis>");
}

TEST(RenderDiff, UntouchedCellsAreNeverWritten) {
  Rig rig;
  // Cells the program never wrote hold garbage; the terminal keeps what the
  // shell left there.
  for (auto& cell : rig.screen.cells) cell = 0x4E41;
  rig.screen.put(1, 1, "ok", 0x07);
  rig.frame();
  // The full redraw has to leave the garbage out as well, not only the first frame.
  rig.renderer.forget();
  rig.frame();
  for (int r = 0; r < 25; ++r) {
    for (int c = 0; c < 80; ++c) {
      const bool touched = r == 1 && (c == 1 || c == 2);
      EXPECT_EQ(rig.terminal.writesAt(r, c) > 0, touched) << r << "," << c;
    }
  }
}

// A frame looks only at the rows that changed: a row changes when the
// program first writes a cell there, even with what video memory already
// held, and after the terminal was cleared under it.
TEST(RenderDiff, RowsChangeWithTouchedCellsAndClears) {
  Rig rig;
  for (auto& cell : rig.screen.cells) cell = 0x4E41;
  rig.screen.put(1, 1, "ok", 0x07);
  rig.frame();
  rig.screen.touched[static_cast<size_t>(1 * 80 + 10)] = 1;  // the same 'A'
  EXPECT_EQ(readable(rig.frame()), moveTag(1, 10) + "<setaf11><setab1>A");
  rig.terminal.feed(rig.renderer.clearArea(2, 80));
  EXPECT_EQ(readable(rig.frame()),
            moveTag(1, 1) + "ok" + moveTag(1, 10) + "<setaf11><setab1>A");
}

TEST(RenderDiff, ForgetRedrawsEveryTouchedCell) {
  Rig rig;
  rig.screen.put(0, 0, "abc", 0x07);
  rig.screen.put(24, 79, "z", 0x70);
  rig.frame();
  EXPECT_EQ(rig.frame(), "");
  rig.renderer.forget();
  const std::string again = readable(rig.frame());
  EXPECT_EQ(
      again,
      "<cup0,0><sgr0><setaf7><setab0>abc<cup24,79><setaf0><setab7>z<civis>");
}

// Whether a frame draws cells decides its pacing: it follows what the
// terminal shows, so a repaint draws cells though video memory is the same,
// and a cursor move alone draws none.
TEST(RenderDiff, DrawsCellsWhereTheTerminalShowsOtherwise) {
  Rig rig;
  EXPECT_FALSE(rig.renderer.drawsCells(rig.screen.view())) << "nothing written";
  rig.screen.put(2, 3, "ab", 0x07);
  EXPECT_TRUE(rig.renderer.drawsCells(rig.screen.view())) << "first frame";
  rig.frame();
  EXPECT_FALSE(rig.renderer.drawsCells(rig.screen.view())) << "shown";
  rig.screen.cursorShape = 0x0E0F;
  rig.screen.cursorRow = 7;
  EXPECT_FALSE(rig.renderer.drawsCells(rig.screen.view())) << "cursor only";
  rig.frame();
  rig.screen.put(2, 3, "x", 0x07);
  EXPECT_TRUE(rig.renderer.drawsCells(rig.screen.view())) << "a cell changed";
  rig.screen.put(2, 3, "a", 0x07);
  EXPECT_FALSE(rig.renderer.drawsCells(rig.screen.view())) << "changed back";
  rig.renderer.forget();
  EXPECT_TRUE(rig.renderer.drawsCells(rig.screen.view())) << "repaint";
  rig.frame();
  rig.renderer.clearArea(25, 80);
  EXPECT_TRUE(rig.renderer.drawsCells(rig.screen.view())) << "after a clear";
  // Rows the last frame left as they are need no look at their cells, but
  // only while the screen keeps that frame's layout.
  rig.frame();
  EXPECT_FALSE(rig.renderer.drawsCells(rig.screen.view())) << "shown again";
  rig.screen.mono = true;
  EXPECT_TRUE(rig.renderer.drawsCells(rig.screen.view())) << "MDA attributes";
  rig.frame();
  rig.screen.mono = false;
  EXPECT_TRUE(rig.renderer.drawsCells(rig.screen.view())) << "colour again";
  rig.frame();
  rig.renderer.setTerminalSize(30, 90);
  EXPECT_TRUE(rig.renderer.drawsCells(rig.screen.view())) << "resized";
  rig.frame();
  rig.screen.put(24, 0, "y", 0x07);
  EXPECT_TRUE(rig.renderer.drawsCells(rig.screen.view())) << "a later row";
}

// The host's pacing asks whether a frame draws cells and then renders it
// (renderIf), the changed rows found once: the same answers and bytes as
// drawsCells and render called apart, and a screen changed while the frame
// waited for its slot is found whole. Screens of 25 rows on a terminal of
// 24 move their rows too.
TEST(RenderDiff, PacedFramesAsDrawsCellsAndRenderApart) {
  for (const int termRows : {25, 24}) {
    std::mt19937 random(static_cast<unsigned>(termRows));
    OwnedScreen screen;
    screen.cursorShape = 0x0607;
    ScreenRenderer paced(fakeCaps());
    ScreenRenderer apart(fakeCaps());
    paced.setTerminalSize(termRows, 80);
    apart.setTerminalSize(termRows, 80);
    const auto change = [&] {
      const int changes = static_cast<int>(random() % 6);
      for (int i = 0; i < changes; ++i) {
        const int row = static_cast<int>(random() % 25);
        const int col = static_cast<int>(random() % 80);
        const int length = static_cast<int>(random() % 10) + 1;
        const auto attr =
            static_cast<uint8_t>(random() % 4 == 0 ? random() : 0x17);
        for (int k = 0; k < length && col + k < 80; ++k) {
          const size_t index = static_cast<size_t>(row * 80 + col + k);
          const char* glyphs = "ab  -=";
          screen.cells[index] = static_cast<uint16_t>(
              attr << 8 | static_cast<uint8_t>(glyphs[random() % 6]));
          screen.touched[index] = static_cast<uint8_t>(random() % 8 != 0);
        }
      }
      screen.cursorRow = static_cast<uint8_t>(random() % 25);
      screen.cursorCol = static_cast<uint8_t>(random() % 80);
    };
    for (int frame = 0; frame < 400; ++frame) {
      change();
      if (frame % 97 == 0) {
        paced.forget();
        apart.forget();
      }
      if (frame % 61 == 0) {
        EXPECT_EQ(paced.clearArea(25, 80), apart.clearArea(25, 80));
      }
      std::string bytes = "kept";
      if (random() % 3 == 0) {
        // Not yet: nothing written, and the screen changes meanwhile.
        bool told = false;
        const bool rendered = paced.renderIf(
            screen.view(),
            [&](bool draws) {
              told = draws;
              return false;
            },
            bytes);
        EXPECT_FALSE(rendered);
        EXPECT_EQ(bytes, "kept");
        EXPECT_EQ(told, apart.drawsCells(screen.view())) << "frame " << frame;
        change();
      }
      bool draws = false;
      if (random() % 4 == 0) {
        // A frame rendered without asking, as after a repaint.
        draws = paced.drawsCells(screen.view());
        bytes = paced.render(screen.view());
      } else {
        ASSERT_TRUE(paced.renderIf(
            screen.view(),
            [&](bool cells) {
              draws = cells;
              return true;
            },
            bytes));
      }
      ASSERT_EQ(draws, apart.drawsCells(screen.view()))
          << termRows << " rows, frame " << frame;
      ASSERT_EQ(bytes, apart.render(screen.view()))
          << termRows << " rows, frame " << frame;
    }
  }
}

TEST(RenderDiff, ClipsToTheTerminalSize) {
  Rig rig(fakeCaps(), 10, 30);
  rig.screen.touchAll();
  for (int r = 0; r < 25; ++r) rig.screen.put(r, 0, std::string(80, 'x'), 0x07);
  rig.screen.cursorShape = 0x0607;
  rig.screen.cursorRow = 20;  // below the terminal: not shown
  rig.frame();
  // A glyph in column 30 or row 10 would have been recorded as a fault, so this is the check for
  // clipping; the loop below shows that what fits was still drawn.
  EXPECT_TRUE(rig.terminal.faults.empty()) << rig.terminal.faults[0];
  for (int r = 0; r < 10; ++r) {
    for (int c = 0; c < 30; ++c) EXPECT_EQ(rig.terminal.at(r, c).glyph, 'x');
  }
  EXPECT_FALSE(rig.terminal.cursorVisible);
}

TEST(RenderDiff, GrowingTheTerminalDrawsWhatWasClipped) {
  Rig rig(fakeCaps(), 10, 30);
  rig.screen.put(20, 50, "far", 0x07);
  EXPECT_EQ(readable(rig.frame()), "<civis>");
  // The new size alone must bring the text out. It works only if clipped cells are not remembered
  // as drawn.
  rig.renderer.setTerminalSize(30, 100);
  EXPECT_NE(readable(rig.frame()).find("<cup20,50>"), std::string::npos);
}

// --- a terminal a row short -----------------------------------------------

// What terminal row `r` shows in columns `from` to `to`, as text.
std::string shownText(const FakeTerminal& terminal, int r, int from, int to) {
  std::string text;
  for (int c = from; c < to; ++c) {
    text += static_cast<char>(terminal.at(r, c).glyph);
  }
  return text;
}

// The PC's row `r` in columns `from` to `to`, as text.
std::string pcText(const OwnedScreen& screen, int r, int from, int to) {
  std::string text;
  for (int c = from; c < to; ++c) {
    text += static_cast<char>(screen.cells[static_cast<size_t>(r * 80 + c)]);
  }
  return text;
}

// An 80 × 24 terminal shows the PC's rows 1 to 24 while row 25 is unused,
// and rows 2 to 25 while it shows something or holds the cursor: the
// terminal's text scrolls a row up (ind) and back down (ri), what the
// program never wrote included, and the cursor's row is always shown.
TEST(RenderShortTerminal, ShowsTheRowsInUse) {
  Rig rig(fakeCaps(), 24, 80);
  // The shell's line the program started over, which it never writes.
  rig.terminal.row = 5;
  rig.terminal.col = 40;
  rig.terminal.feed("shell");
  for (int r = 0; r < 24; ++r) {
    rig.screen.put(r, 0, "row " + std::to_string(r + 1), 0x07);
  }
  rig.screen.cursorShape = 0x0607;
  rig.screen.cursorRow = 23;
  struct Step {
    const char* what;
    std::function<void()> change;
    int top;             // the PC row (0-based) on the terminal's first row
    const char* scroll;  // the scroll the frame sends, or ""
  };
  const Step steps[] = {
      {"rows 1-24 in use", [] {}, 0, ""},
      {"the cursor on row 25", [&] { rig.screen.cursorRow = 24; }, 1, "<ind>"},
      {"the cursor back on row 24", [&] { rig.screen.cursorRow = 23; }, 0,
       "<cup0,0><ri>"},
      {"a blank in black on row 25", [&] { rig.screen.put(24, 0, " ", 0x07); },
       0, ""},
      {"text on row 25", [&] { rig.screen.put(24, 0, "row 25", 0x07); }, 1,
       "<ind>"},
      {"the cursor hidden on row 25",
       [&] {
         rig.screen.put(24, 0, "      ", 0x07);
         rig.screen.cursorShape = kCursorOff;
         rig.screen.cursorRow = 24;
       },
       1, ""},
      {"only a background on row 25",
       [&] {
         rig.screen.cursorRow = 3;
         rig.screen.put(24, 79, " ", 0x10);
       },
       1, ""},
      {"the cursor on row 1", [&] { rig.screen.cursorRow = 0; }, 0, "<ri>"},
      {"the cursor off row 1", [&] { rig.screen.cursorRow = 3; }, 1, "<ind>"},
      {"row 25 blank again", [&] { rig.screen.put(24, 79, " ", 0x07); }, 0,
       "<cup0,0><ri>"},
  };
  for (const Step& step : steps) {
    step.change();
    const std::vector<int> writesBefore = rig.terminal.writes;
    const std::string frame = readable(rig.frame());
    EXPECT_EQ(rig.renderer.shownTop(), step.top) << step.what;
    if (*step.scroll != 0) {
      EXPECT_NE(frame.find(step.scroll), std::string::npos)
          << step.what << ": " << frame;
      // The rows that moved are not drawn again: only the one that came in.
      const int incoming = step.top == 1 ? 23 : 0;
      for (int r = 0; r < 24; ++r) {
        for (int c = 0; c < 80 && r != incoming; ++c) {
          const auto i = static_cast<size_t>(r * 80 + c);
          EXPECT_EQ(rig.terminal.writes[i], writesBefore[i])
              << step.what << ": drawn again at " << r << "," << c;
        }
      }
    } else {
      EXPECT_EQ(frame.find("<ind>"), std::string::npos) << step.what;
      EXPECT_EQ(frame.find("<ri>"), std::string::npos) << step.what;
    }
    for (int r = 0; r < 24; ++r) {
      EXPECT_EQ(shownText(rig.terminal, r, 0, 8),
                pcText(rig.screen, r + step.top, 0, 8))
          << step.what << ", terminal row " << r;
    }
    EXPECT_EQ(shownText(rig.terminal, 5 - step.top, 40, 45), "shell")
        << step.what;
    EXPECT_TRUE(rig.terminal.faults.empty())
        << step.what << ": " << rig.terminal.faults[0];
    if (rig.screen.cursorShape != kCursorOff) {
      EXPECT_EQ(rig.terminal.row, rig.screen.cursorRow - step.top) << step.what;
    }
  }
}

TEST(RenderShortTerminal, OnlyARowShortMovesTheRows) {
  struct Case {
    int termRows;
    int screenRows;
    int top;  // with the cursor and text on the screen's last row
  };
  const Case cases[] = {
      {24, 25, 1}, {25, 25, 0}, {30, 25, 0}, {23, 25, 0},
      {24, 43, 0}, {42, 43, 1}, {43, 43, 0},
  };
  for (const Case& c : cases) {
    Rig rig(fakeCaps(), c.termRows, 80);
    rig.screen.layOut(c.screenRows, 80);
    rig.screen.put(c.screenRows - 1, 0, "last", 0x07);
    rig.screen.cursorShape = 0x0607;
    rig.screen.cursorRow = static_cast<uint8_t>(c.screenRows - 1);
    EXPECT_EQ(rig.renderer.firstShownRow(rig.screen.view()), c.top)
        << c.termRows << " rows for " << c.screenRows;
    rig.frame();
    EXPECT_EQ(rig.renderer.shownTop(), c.top);
    EXPECT_TRUE(rig.terminal.faults.empty()) << rig.terminal.faults[0];
  }
}

TEST(RenderShortTerminal, TheCursorLeftOnItsRow) {
  Rig rig(fakeCaps(), 24, 80);
  rig.screen.put(24, 0, "last", 0x07);
  rig.screen.cursorRow = 24;
  rig.screen.cursorCol = 4;
  rig.frame();
  rig.screen.cursorRow = 24;
  rig.screen.cursorCol = 9;
  rig.terminal.feed(rig.renderer.leave(rig.screen.view()));
  EXPECT_EQ(rig.terminal.row, 23);
  EXPECT_EQ(rig.terminal.col, 9);
  // A resize forgets what the terminal shows: the next frame takes its rows
  // as they are, without moving any text.
  rig.renderer.setTerminalSize(25, 80);
  rig.renderer.setTerminalSize(24, 80);
  const std::string frame = readable(rig.frame());
  EXPECT_EQ(frame.find("<ind>"), std::string::npos) << frame;
  EXPECT_EQ(rig.renderer.shownTop(), 1);
}

TEST(RenderDiff, MovesAfterTheLastColumn) {
  // The cursor's column after the right edge differs between terminals.
  Rig rig(fakeCaps(), 25, 80);
  rig.screen.put(0, 78, "ab", 0x07);
  rig.screen.put(1, 0, "c", 0x07);
  EXPECT_EQ(readable(rig.frame()),
            "<cup0,78><sgr0><setaf7><setab0>ab<cup1,0>c<civis>");
}

TEST(RenderDiff, BottomRightCellSkippedWhenItWouldScroll) {
  TerminalCaps caps = fakeCaps();
  // On such a terminal a glyph in the bottom right corner would scroll the picture up a row, so
  // that one cell stays undrawn while its neighbour is written.
  caps.lastCellScrolls = true;
  Rig rig(std::move(caps), 25, 80);
  rig.screen.put(24, 78, "ab", 0x07);
  rig.frame();
  EXPECT_EQ(rig.terminal.writesAt(24, 78), 1);
  EXPECT_EQ(rig.terminal.writesAt(24, 79), 0);
}

// How a cell must look on the terminal of each random-frame variant.
enum class Variant { Colours16, Colours8, Monochrome };

FakeTerminal::Look expectedLook(uint16_t cell, Variant variant) {
  if (variant == Variant::Colours16) return colourLook(cell);
  FakeTerminal::Look look;
  const int attr = cell >> 8;
  look.glyph = glyphOf(static_cast<uint8_t>(cell & 0xFF));
  look.blink = (attr & 0x80) != 0;
  // With eight colours, and in monochrome, intensity can only be shown as bold.
  look.bold = (attr & 0x08) != 0;
  if (variant == Variant::Colours8) {
    look.foreground = kPcToAnsi[attr & 7];
    look.background = kPcToAnsi[(attr >> 4) & 7];
    return look;
  }
  // The mask leaves out blink (0x80) and intensity (0x08): 0x88 has neither foreground nor
  // background and shows nothing. Underline and reverse need an exact match, so 0x71 is plain
  // text. Colours stay at -1.
  if ((attr & 0x77) == 0) return FakeTerminal::Look{};
  look.underline = (attr & 0x77) == 0x01;
  look.reverse = (attr & 0x77) == 0x70;
  return look;
}

// A blank shows only its background, underline and reverse.
bool looksAlike(const FakeTerminal::Look& got, const FakeTerminal::Look& want) {
  if (want.glyph != ' ' || want.reverse || want.underline) return got == want;
  return got.glyph == ' ' && got.background == want.background &&
         !got.reverse && !got.underline;
}

// Carries no state of its own; the parameter picks the colour count, the adapter and the expected
// look.
class RandomFrames : public testing::TestWithParam<Variant> {};

// Random frames replayed on the fake terminal: whatever the program writes,
// the terminal ends up showing every touched cell exactly, nothing else is
// written, and no byte a terminal would misread gets through.
TEST_P(RandomFrames, LeaveTheTerminalShowingTheScreen) {
  const Variant variant = GetParam();
  std::mt19937 random(437);
  Rig rig(fakeCaps(variant == Variant::Colours16  ? 16
                   : variant == Variant::Colours8 ? 8
                                                  : 256),
          25, 80);
  rig.screen.mono = variant == Variant::Monochrome;
  rig.screen.cursorShape = 0x0607;
  std::vector<bool> everTouched(25 * 80, false);
  for (int frame = 0; frame < 300; ++frame) {
    const int changes = static_cast<int>(random() % 40);
    for (int i = 0; i < changes; ++i) {
      const int row = static_cast<int>(random() % 25);
      const int col = static_cast<int>(random() % 80);
      const int length = static_cast<int>(random() % 12) + 1;
      const uint8_t attr =
          static_cast<uint8_t>(random() % 8 == 0 ? random() : 0x17);
      for (int k = 0; k < length && col + k < 80; ++k) {
        const size_t index = static_cast<size_t>(row * 80 + col + k);
        rig.screen.cells[index] = static_cast<uint16_t>(
            static_cast<unsigned>(attr) << 8 | (random() & 0xFFu));
        rig.screen.touched[index] = static_cast<uint8_t>(random() % 16 != 0);
        if (rig.screen.touched[index] != 0) everTouched[index] = true;
      }
    }
    rig.screen.cursorRow = static_cast<uint8_t>(random() % 25);
    rig.screen.cursorCol = static_cast<uint8_t>(random() % 80);
    if (frame % 50 == 0) rig.renderer.forget();
    rig.frame();
    ASSERT_TRUE(rig.terminal.faults.empty()) << rig.terminal.faults[0];
    for (int r = 0; r < 25; ++r) {
      for (int c = 0; c < 80; ++c) {
        const size_t index = static_cast<size_t>(r * 80 + c);
        if (rig.screen.touched[index] == 0) continue;
        const FakeTerminal::Look want =
            expectedLook(rig.screen.cells[index], variant);
        const FakeTerminal::Look& got = rig.terminal.at(r, c);
        ASSERT_TRUE(looksAlike(got, want))
            << "frame " << frame << " at " << r << "," << c;
      }
    }
    ASSERT_EQ(rig.terminal.row, rig.screen.cursorRow);
    ASSERT_EQ(rig.terminal.col, rig.screen.cursorCol);
  }
  // Cells never touched were never written.
  for (int r = 0; r < 25; ++r) {
    for (int c = 0; c < 80; ++c) {
      if (rig.terminal.writesAt(r, c) > 0) {
        EXPECT_TRUE(everTouched[static_cast<size_t>(r * 80 + c)])
            << r << "," << c;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Terminals, RandomFrames,
                         testing::Values(Variant::Colours16, Variant::Colours8,
                                         Variant::Monochrome));

// --- characters -----------------------------------------------------------

TEST(RenderGlyphs, ControlCharactersBecomeGlyphs) {
  Rig rig;
  std::string all;
  for (int ch = 0; ch < 32; ++ch) all += static_cast<char>(ch);
  all += '\x7f';
  rig.screen.put(0, 0, all, 0x07);
  const std::string out = rig.frame();
  EXPECT_TRUE(rig.terminal.faults.empty()) << rig.terminal.faults[0];
  // Found as one piece: the characters share an attribute, so no sequence may stand between them.
  // Code 0 has no glyph in the list; it begins with code 1 and ends with 0x7F.
  EXPECT_NE(out.find("☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼⌂"), std::string::npos);
}

TEST(RenderGlyphs, AsciiFallbackForALocaleWithoutUtf8) {
  TerminalCaps caps = fakeCaps();
  caps.utf8 = false;
  Rig rig(std::move(caps));
  rig.screen.put(0, 0, "\xc9\xcd\xbb\x01\x07\x1b\x7f\x82", 0x07);
  EXPECT_EQ(readable(rig.frame()),
            "<cup0,0><sgr0><setaf7><setab0>+=+o*<^e<civis>");
  EXPECT_TRUE(rig.terminal.faults.empty());
}

// --- colours --------------------------------------------------------------

TEST(RenderColours, PcColoursInAnsiOrder) {
  struct Case {
    int colours;
    int pc;
    int foreground;  // ANSI number sent for the foreground
    bool bold;
    int background;  // ANSI number sent when used as background (pc < 8)
  };
  const Case cases[] = {
      {16, 0, 0, false, 0},
      {16, 1, 4, false, 4},
      {16, 2, 2, false, 2},
      {16, 3, 6, false, 6},
      {16, 4, 1, false, 1},
      {16, 5, 5, false, 5},
      {16, 6, 3, false, 3},
      {16, 7, 7, false, 7},
      {16, 8, 8, false, -1},
      {16, 9, 12, false, -1},
      {16, 10, 10, false, -1},
      {16, 11, 14, false, -1},
      {16, 12, 9, false, -1},
      {16, 13, 13, false, -1},
      {16, 14, 11, false, -1},
      {16, 15, 15, false, -1},
      {256, 14, 11, false, -1},
      // Eight colours: intense foregrounds are the base colour in bold.
      {8, 1, 4, false, 4},
      {8, 9, 4, true, -1},
      {8, 14, 3, true, -1},
      {8, 15, 7, true, -1},
  };
  for (const Case& c : cases) {
    Rig rig(fakeCaps(c.colours));
    rig.screen.put(0, 0, "X", static_cast<uint8_t>(c.pc));
    rig.frame();
    const FakeTerminal::Look& look = rig.terminal.at(0, 0);
    EXPECT_EQ(look.foreground, c.foreground)
        << c.colours << " colours, PC " << c.pc;
    EXPECT_EQ(look.bold, c.bold) << c.colours << " colours, PC " << c.pc;
    if (c.background >= 0) {
      Rig back(fakeCaps(c.colours));
      back.screen.put(0, 0, "X", static_cast<uint8_t>(c.pc << 4));
      back.frame();
      EXPECT_EQ(back.terminal.at(0, 0).background, c.background)
          << "PC " << c.pc;
    }
  }
}

TEST(RenderColours, Bit7Blinks) {
  Rig rig;
  // The two attributes differ only in bit 7, so both have yellow on blue and the second must lose
  // the blink of the first.
  rig.screen.put(0, 0, "B", 0x9E);
  rig.screen.put(0, 1, "n", 0x1E);
  rig.frame();
  EXPECT_TRUE(rig.terminal.at(0, 0).blink);
  EXPECT_EQ(rig.terminal.at(0, 0).background, 4);
  EXPECT_EQ(rig.terminal.at(0, 0).foreground, 11);
  EXPECT_FALSE(rig.terminal.at(0, 1).blink);
}

TEST(RenderColours, MonochromeAttributes) {
  struct Case {
    uint8_t attr;
    bool visible;
    bool underline, reverse, bold, blink;
  };
  const Case cases[] = {
      {0x00, false, false, false, false, false},
      {0x08, false, false, false, false, false},
      {0x80, false, false, false, false, false},
      {0x88, false, false, false, false, false},
      {0x07, true, false, false, false, false},
      {0x0F, true, false, false, true, false},
      {0x87, true, false, false, false, true},
      {0x01, true, true, false, false, false},
      {0x09, true, true, false, true, false},
      {0x81, true, true, false, false, true},
      {0x70, true, false, true, false, false},
      {0x78, true, false, true, true, false},
      {0xF0, true, false, true, false, true},
      {0x17, true, false, false, false, false},
      {0x71, true, false, false, false, false},
      {0x02, true, false, false, false, false},
  };
  // A monochrome adapter, and a colour adapter on a terminal without colours.
  for (int variant = 0; variant < 2; ++variant) {
    for (const Case& c : cases) {
      Rig rig(fakeCaps(variant == 0 ? 256 : 0));
      rig.screen.mono = variant == 0;
      rig.screen.put(0, 0, "M", c.attr);
      rig.frame();
      const FakeTerminal::Look& look = rig.terminal.at(0, 0);
      const std::string what = "attribute " + std::to_string(c.attr) +
                               " variant " + std::to_string(variant);
      EXPECT_EQ(look.glyph, c.visible ? 'M' : ' ') << what;
      EXPECT_EQ(look.underline, c.underline) << what;
      EXPECT_EQ(look.reverse, c.reverse) << what;
      EXPECT_EQ(look.bold, c.bold) << what;
      EXPECT_EQ(look.blink, c.blink) << what;
      EXPECT_EQ(look.foreground, -1) << what;
      EXPECT_EQ(look.background, -1) << what;
    }
  }
}

TEST(RenderColours, TakingAnAttributeAwayResets) {
  Rig rig(fakeCaps(0));
  rig.screen.mono = true;
  rig.screen.put(0, 0, "U", 0x01);
  rig.screen.put(0, 1, "n", 0x07);
  // sgr0 is the way to end the underline here, and in monochrome there are no colours to send
  // again after it.
  EXPECT_EQ(readable(rig.frame()), "<cup0,0><sgr0><smul>U<sgr0>n<civis>");
}

// --- cursor ---------------------------------------------------------------

TEST(RenderCursor, HiddenWhenTheShapeIsOff) {
  Rig rig;
  rig.screen.cursorShape = kCursorOff;
  EXPECT_EQ(readable(rig.frame()), "<civis>");
  EXPECT_EQ(rig.frame(), "");
  // Bit 5 of the start line alone switches it off too.
  rig.screen.cursorShape = 0x2607;
  // Going from one hidden shape to another changes nothing visible, so nothing is sent.
  EXPECT_EQ(rig.frame(), "");
}

TEST(RenderCursor, ShownAtTheHardwareCursor) {
  Rig rig;
  rig.screen.cursorShape = 0x0E0F;
  rig.screen.cursorRow = 7;
  rig.screen.cursorCol = 12;
  // Style and place come before cnorm, so the cursor does not appear in its old form or at its old
  // place.
  EXPECT_EQ(readable(rig.frame()), "<Ss3><cup7,12><cnorm>");
  EXPECT_EQ(rig.frame(), "");
  rig.screen.cursorCol = 13;
  EXPECT_EQ(readable(rig.frame()), "<cup7,13>");
  rig.screen.cursorShape = kCursorOff;
  EXPECT_EQ(readable(rig.frame()), "<civis>");
  rig.screen.cursorShape = 0x0E0F;
  EXPECT_EQ(readable(rig.frame()), "<cnorm>");  // same style, same place
}

TEST(RenderCursor, ReturnsAfterDrawing) {
  Rig rig;
  rig.screen.cursorShape = 0x0E0F;
  rig.screen.cursorRow = 3;
  rig.screen.cursorCol = 40;
  rig.frame();
  rig.screen.put(10, 0, "x", 0x07);
  // Drawing left the terminal's cursor at 10,1, so it has to be taken back although the screen's
  // cursor did not move. It stays visible, so there is no cnorm.
  EXPECT_EQ(readable(rig.frame()), "<cup10,0><sgr0><setaf7><setab0>x<cup3,40>");
}

TEST(RenderCursor, StyleFollowsTheShape) {
  struct Case {
    uint16_t shape;
    uint8_t charHeight;
    int style;  // 1 blinking block, 3 blinking underline
  };
  const Case cases[] = {
      {0x0607, 8, 3},  {0x0707, 8, 3},  {0x0C0D, 14, 3}, {0x0B0C, 14, 3},
      {0x0E0F, 16, 3}, {0x0F0F, 16, 3}, {0x0607, 0, 3},  {0x0007, 8, 1},
      {0x0407, 8, 1},  {0x000D, 14, 1}, {0x070F, 16, 1}, {0x0307, 8, 1},
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.screen.cursorShape = c.shape;
    rig.screen.charHeight = c.charHeight;
    rig.frame();
    EXPECT_EQ(rig.terminal.cursorStyle, c.style)
        << "shape " << std::hex << c.shape << " height " << std::dec
        << int(c.charHeight);
  }
}

TEST(RenderCursor, StyleSentOnlyWhenItChanges) {
  Rig rig;
  rig.screen.cursorShape = 0x0607;
  rig.screen.charHeight = 8;
  EXPECT_EQ(readable(rig.frame()), "<Ss3><cup0,0><cnorm>");
  rig.screen.cursorShape = 0x0707;  // still an underline
  // The lines differ but the style is again 3, so the comparison has to be by style and not by
  // shape.
  EXPECT_EQ(rig.frame(), "");
  rig.screen.cursorShape = 0x0007;
  EXPECT_EQ(readable(rig.frame()), "<Ss1>");
}

TEST(RenderCursor, NoStyleWithoutTheCapability) {
  TerminalCaps caps = fakeCaps();
  // The missing style must not hold back the rest: the cursor is still placed and shown.
  caps.cursorStyle = nullptr;
  Rig rig(std::move(caps));
  rig.screen.cursorShape = 0x0607;
  EXPECT_EQ(readable(rig.frame()), "<cup0,0><cnorm>");
}

// --- frames, leaving, clearing -------------------------------------------

TEST(RenderFrame, WrappedInSynchronizedOutput) {
  Rig rig(fakeCaps(16, {Cap::kSync}));
  rig.screen.put(0, 0, "A", 0x07);
  EXPECT_EQ(readable(rig.frame()),
            "<Sync1><cup0,0><sgr0><setaf7><setab0>A<civis><Sync2>");
  EXPECT_EQ(rig.frame(), "");
}

TEST(RenderFrame, LeaveRestoresTheTerminal) {
  Rig rig;
  rig.screen.put(0, 0, "A", 0x1E);
  rig.screen.cursorRow = 22;
  rig.screen.cursorCol = 5;
  rig.frame();
  EXPECT_EQ(readable(rig.renderer.leave(rig.screen.view())),
            "<sgr0><Se><cup22,5><cnorm>");
}

TEST(RenderFrame, ClearAreaBlanksTheFront) {
  Rig rig(fakeCaps(), 30, 100);
  rig.screen.put(0, 0, "stale", 0x1E);
  rig.frame();
  const std::string clear = rig.renderer.clearArea(25, 80);
  rig.terminal.feed(clear);
  EXPECT_EQ(rig.terminal.at(0, 0).glyph, ' ');
  // The area gets the PC's black, 0, and not the terminal's default of -1. The two checks below
  // show that row 25 and column 80 stay as they were.
  EXPECT_EQ(rig.terminal.at(24, 79).background, 0);
  EXPECT_EQ(rig.terminal.writesAt(25, 0), 0);
  EXPECT_EQ(rig.terminal.writesAt(0, 80), 0);
  // A cleared screen that the program then marks written needs no drawing.
  std::fill(rig.screen.cells.begin(), rig.screen.cells.end(), 0x0720);
  // clearArea() must have recorded its blanks as drawn, or this frame would write them all once
  // more.
  rig.screen.touchAll();
  EXPECT_EQ(rig.frame(), "");
}

TEST(RenderFrame, ClearAreaLeavesTheCornerThatWouldScroll) {
  // am without xenl, and no el that fills with the blank's background: the
  // area is cleared with spaces, which must stop short of the last cell.
  TerminalCaps caps = fakeCaps(8, {Cap::kClearToEnd});
  caps.lastCellScrolls = true;
  Rig rig(std::move(caps), 25, 80);
  rig.terminal.feed(rig.renderer.clearArea(25, 80));
  EXPECT_TRUE(rig.terminal.faults.empty()) << rig.terminal.faults[0];
  // Each cell up to the corner is written once. The last column of row 23 is included, since only
  // the bottom right corner scrolls.
  EXPECT_EQ(rig.terminal.writesAt(24, 78), 1);
  EXPECT_EQ(rig.terminal.writesAt(24, 79), 0);
  EXPECT_EQ(rig.terminal.writesAt(23, 79), 1);
}

TEST(RenderFrame, ClearAreaUsesClearToEndOnlyAtTheRightEdge) {
  struct Case {
    int termCols;
    bool backColourErase;
    bool mono;
    bool expectErase;
  };
  const Case cases[] = {
      {100, true, false, false},  // el would clear beyond the PC screen
      {80, true, false, true},
      {80, false, false, false},  // el would fill with the default background
      {80, false, true, true},    // ... which is the monochrome blank
  };
  for (const Case& c : cases) {
    TerminalCaps caps = fakeCaps(c.mono ? 0 : 16, {Cap::kClearToEnd});
    caps.backColourErase = c.backColourErase;
    ScreenRenderer renderer(std::move(caps));
    renderer.setTerminalSize(25, c.termCols);
    const std::string out = readable(renderer.clearArea(25, 80));
    EXPECT_EQ(out.find("<el>") != std::string::npos, c.expectErase)
        << c.termCols;
  }
}

// --- the PC's own colours ------------------------------------------------

TerminalCaps paletteCaps(int colours, Palette palette) {
  // The palette is a choice on top of the capabilities, so it is set after they are built from the
  // entry.
  TerminalCaps caps = fakeCaps(colours);
  caps.palette = palette;
  return caps;
}

TEST(RenderPalette, EachPcColourInEachPalette) {
  // PC colour: the 256-colour entry, its own value, and the ANSI number.
  struct Case {
    int pc;
    int entry;
    int rgb;
    int ansi;
  };
  const Case cases[] = {
      {0, 16, 0x000000, 0},    {1, 19, 0x0000AA, 4},    {2, 34, 0x00AA00, 2},
      {3, 37, 0x00AAAA, 6},    {4, 124, 0xAA0000, 1},   {5, 127, 0xAA00AA, 5},
      {6, 130, 0xAA5500, 3},   {7, 248, 0xAAAAAA, 7},   {8, 240, 0x555555, 8},
      {9, 63, 0x5555FF, 12},   {10, 83, 0x55FF55, 10},  {11, 87, 0x55FFFF, 14},
      {12, 203, 0xFF5555, 9},  {13, 207, 0xFF55FF, 13}, {14, 227, 0xFFFF55, 11},
      {15, 231, 0xFFFFFF, 15},
  };
  for (const Case& c : cases) {
    Rig cube(paletteCaps(256, Palette::kCube));
    cube.screen.put(0, 0, "X", static_cast<uint8_t>(c.pc));
    cube.frame();
    EXPECT_EQ(cube.terminal.at(0, 0).foreground, c.entry) << "PC " << c.pc;
    EXPECT_FALSE(cube.terminal.at(0, 0).bold) << "PC " << c.pc;
    Rig terminal(paletteCaps(256, Palette::kTerminal));
    terminal.screen.put(0, 0, "X", static_cast<uint8_t>(c.pc));
    terminal.frame();
    EXPECT_EQ(terminal.terminal.at(0, 0).foreground, c.ansi) << "PC " << c.pc;
    if (c.pc < 8) {
      Rig back(paletteCaps(256, Palette::kCube));
      back.screen.put(0, 0, "X", static_cast<uint8_t>(c.pc << 4));
      back.frame();
      EXPECT_EQ(back.terminal.at(0, 0).background, c.entry) << "PC " << c.pc;
    }
    // Direct colour comes as SGR 38;2 and 48;2, foreground and background
    // in one sequence.
    ScreenRenderer direct(paletteCaps(8, Palette::kDirect));
    direct.setTerminalSize(25, 80);
    OwnedScreen screen;
    screen.put(0, 0, "X", static_cast<uint8_t>(c.pc | 0x40));
    char want[64];
    snprintf(want, sizeof want, "\x1b[38;2;%d;%d;%d;48;2;170;0;0mX",
             c.rgb >> 16, c.rgb >> 8 & 0xFF, c.rgb & 0xFF);
    EXPECT_NE(direct.render(screen.view()).find(want), std::string::npos)
        << "PC " << c.pc;
  }
}

// Every entry of the table is the nearest of the cube and the grey ramp,
// never one of the first sixteen, and none is farther than 14.2.
TEST(RenderPalette, CubeEntriesAreTheNearest) {
  auto rgbOf = [](int entry) {
    if (entry >= 232) return std::vector<int>(3, 8 + 10 * (entry - 232));
    const int levels[6] = {0, 95, 135, 175, 215, 255};
    const int i = entry - 16;
    return std::vector<int>{levels[i / 36], levels[i / 6 % 6], levels[i % 6]};
  };
  const int pcRgb[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA,
                         0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                         0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                         0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  for (int pc = 0; pc < 16; ++pc) {
    Rig rig(paletteCaps(256, Palette::kCube));
    rig.screen.put(0, 0, "X", static_cast<uint8_t>(pc));
    rig.frame();
    const int got = rig.terminal.at(0, 0).foreground;
    ASSERT_GE(got, 16);
    auto distance = [&](int entry) {
      const std::vector<int> rgb = rgbOf(entry);
      int sum = 0;
      for (int k = 0; k < 3; ++k) {
        const int d =
            (pcRgb[pc] >> (16 - 8 * k) & 0xFF) - rgb[static_cast<size_t>(k)];
        sum += d * d;
      }
      return sum;
    };
    for (int entry = 16; entry < 256; ++entry) {
      EXPECT_LE(distance(got), distance(entry))
          << "PC " << pc << " entry " << entry;
    }
    EXPECT_LE(distance(got), 14 * 14 + 5) << "PC " << pc;
  }
}

TEST(RenderPalette, CubeNeedsTwoHundredFiftySixColours) {
  Rig rig(paletteCaps(16, Palette::kCube));
  // The cube would give 231 and 248, which a terminal of 16 colours lacks, so the ANSI numbers 15
  // and 7 are expected.
  rig.screen.put(0, 0, "X", 0x7F);
  rig.frame();
  EXPECT_EQ(rig.terminal.at(0, 0).foreground, 15);
  EXPECT_EQ(rig.terminal.at(0, 0).background, 7);
}

TEST(RenderPalette, BlinkAndMonochromeStayInEveryPalette) {
  for (Palette palette : {Palette::kCube, Palette::kDirect}) {
    Rig rig(paletteCaps(256, palette));
    rig.screen.put(0, 0, "B", 0x9E);
    rig.frame();
    EXPECT_TRUE(rig.terminal.at(0, 0).blink);
    Rig mono(paletteCaps(256, palette));
    mono.screen.mono = true;
    // 0x09 is underline with intensity. The adapter outranks the palette, so no colour may be
    // sent.
    mono.screen.put(0, 0, "U", 0x09);
    mono.frame();
    const FakeTerminal::Look& look = mono.terminal.at(0, 0);
    EXPECT_TRUE(look.underline && look.bold);
    EXPECT_EQ(look.foreground, -1);
    EXPECT_EQ(look.background, -1);
  }
}

TEST(RenderPalette, AttributesAndColoursJoinInOneSequence) {
  TerminfoValues values = xtermLikeTerminfo();
  TerminalCaps caps = capsFrom(values, true);
  caps.palette = Palette::kCube;
  caps.repeat = nullptr;
  ScreenRenderer renderer(std::move(caps));
  renderer.setTerminalSize(25, 80);
  OwnedScreen screen;
  screen.put(0, 0, "A", 0x9F);
  screen.put(0, 1, "b", 0x17);
  const std::string out = renderer.render(screen.view());
  EXPECT_NE(out.find("\x1b[0;5;38;5;231;48;5;19mA"), std::string::npos)
      << readable(out);
  EXPECT_NE(out.find("\x1b[0;38;5;248;48;5;19mb"), std::string::npos);
}

// On xterm-direct and tmux-direct setaf takes 8 and up as red, green and
// blue (15 would be 0,0,15, near black): the terminal's own palette goes
// out as SGR 30–37, 90–97 and 40–47, which such terminals keep as the
// palette's. In the cube's place, the PC's own colours. Checked by what the
// terminal shows, whatever bytes the entry's sgr0 adds (tmux-direct's ends
// with SI, so the reset does not join the colours).
TEST(RenderPalette, TerminalPaletteOnADirectColourEntry) {
  std::vector<std::pair<std::string, TerminfoValues>> entries = {
      {"built-in", xtermDirectLikeTerminfo()}};
  for (const char* name : {"xterm-direct", "tmux-direct"}) {
    TerminfoValues values;
    if (readTerminfoEntry(name, values)) entries.emplace_back(name, values);
  }
  for (const auto& [name, values] : entries) {
    for (int pc = 0; pc < 16; ++pc) {
      TerminalCaps caps = capsFrom(values, true);
      ASSERT_TRUE(caps.coloursAreRgb) << name;
      caps.palette = Palette::kTerminal;
      Rig rig(std::move(caps), 25, 80);
      const int back = pc & 7;
      rig.screen.put(0, 0, "X", static_cast<uint8_t>(back << 4 | pc));
      const std::string out = readable(rig.frame());
      const FakeTerminal::Look& look = rig.terminal.at(0, 0);
      EXPECT_EQ(look.glyph, 'X') << name << " PC " << pc << ": " << out;
      EXPECT_EQ(look.foreground, kPcToAnsi[pc & 7] + (pc & 8))
          << name << " PC " << pc << ": " << out;
      EXPECT_EQ(look.background, kPcToAnsi[back])
          << name << " PC " << pc << ": " << out;
      EXPECT_TRUE(rig.terminal.faults.empty())
          << name << " PC " << pc << ": " << rig.terminal.faults[0] << " in "
          << out;
    }
    TerminalCaps cube = capsFrom(values, true);
    cube.palette = Palette::kCube;
    Rig rig(std::move(cube), 25, 80);
    rig.screen.put(0, 0, "X", 0x1F);
    const std::string out = readable(rig.frame());
    EXPECT_EQ(rig.terminal.at(0, 0).foreground, FakeTerminal::kRgb | 0xFFFFFF)
        << name << ": " << out;
    EXPECT_EQ(rig.terminal.at(0, 0).background, FakeTerminal::kRgb | 0x0000AA)
        << name << ": " << out;
  }
}

// --- erase and repeat -----------------------------------------------------

TEST(RenderErase, RepeatsARunOfTheSameCell) {
  // rep only where the character is one byte on the terminal: tmux, mosh
  // and PuTTY show a multi-byte one once and the rest of the run is lost.
  std::string boxes;
  for (int k = 0; k < 20; ++k) boxes += "═";
  struct Case {
    const char* what;
    char ch;
    bool utf8;
    std::string run;  // what the twenty cells go out as
    long glyph;       // what each shows
  };
  const Case cases[] = {
      {"ASCII", '-', true, "-<rep20>", '-'},
      {"box drawing in UTF-8", '\xcd', true, boxes, 0x2550},
      {"box drawing as ASCII", '\xcd', false, "=<rep20>", '='},
  };
  for (const Case& c : cases) {
    TerminalCaps caps = fakeCaps(16, {Cap::kRepeat});
    caps.utf8 = c.utf8;
    Rig rig(std::move(caps));
    rig.screen.put(0, 0, std::string(20, c.ch), 0x1F);
    rig.screen.put(0, 20, "ab", 0x1F);
    EXPECT_EQ(readable(rig.frame()),
              "<cup0,0><sgr0><setaf15><setab4>" + c.run + "ab<civis>")
        << c.what;
    EXPECT_TRUE(rig.terminal.faults.empty())
        << c.what << ": " << rig.terminal.faults[0];
    for (int col = 0; col < 20; ++col) {
      EXPECT_EQ(rig.terminal.at(0, col).glyph, c.glyph) << c.what << col;
    }
    EXPECT_EQ(rig.terminal.at(0, 20).glyph, 'a') << c.what;
  }
  // Two cells cost less as glyphs.
  Rig two(fakeCaps(16, {Cap::kRepeat}));
  two.screen.put(0, 0, "xx", 0x07);
  EXPECT_EQ(readable(two.frame()), "<cup0,0><sgr0><setaf7><setab0>xx<civis>");
}

// The blank screen a mode set leaves: one erase where the terminal fills
// with the background in force; without bce only where that background is
// the terminal's default (monochrome), else the blanks are written.
TEST(RenderErase, ClearsToTheEndWhereTheEraseGivesTheSameCells) {
  struct Case {
    int termCols, termRows;
    bool backColourErase, mono;
    const char* want;  // the erase used, or "" for none
  };
  const Case cases[] = {
      {80, 25, true, false, "<ed>"}, {80, 25, false, false, ""},
      {80, 25, false, true, "<ed>"}, {80, 30, true, false, "<el>"},
      {100, 25, true, false, ""},
  };
  for (const Case& c : cases) {
    TerminalCaps caps =
        fakeCaps(c.mono ? 0 : 16, {Cap::kClearToEnd, Cap::kClearToScreenEnd});
    caps.backColourErase = c.backColourErase;
    Rig rig(std::move(caps), c.termRows, c.termCols);
    rig.terminal.backColourErase = c.backColourErase;
    std::fill(rig.screen.cells.begin(), rig.screen.cells.end(), 0x1720);
    rig.screen.touchAll();
    rig.screen.put(3, 40, "x", 0x1F);
    const std::string out = readable(rig.frame());
    const std::string what =
        std::to_string(c.termCols) + "x" + std::to_string(c.termRows) +
        (c.backColourErase ? " bce" : "") + (c.mono ? " mono" : "");
    EXPECT_TRUE(rig.terminal.faults.empty()) << what;
    if (*c.want != 0) {
      EXPECT_NE(out.find(c.want), std::string::npos) << what << ": " << out;
      EXPECT_LT(out.size(), 400u) << what;
    } else {
      EXPECT_EQ(out.find("<e"), std::string::npos) << what << ": " << out;
    }
    for (int r = 0; r < 25; ++r) {
      for (int col = 0; col < 80; ++col) {
        const FakeTerminal::Look& look = rig.terminal.at(r, col);
        ASSERT_EQ(look.glyph, r == 3 && col == 40 ? 'x' : ' ')
            << what << " " << r << "," << col;
        ASSERT_EQ(look.background, c.mono ? -1 : 4)
            << what << " " << r << "," << col;
      }
    }
    // Rows and columns beyond the PC screen are never erased.
    for (int r = 0; r < c.termRows; ++r) {
      for (int col = 80; col < c.termCols; ++col)
        ASSERT_EQ(rig.terminal.writesAt(r, col), 0);
    }
    for (int r = 25; r < c.termRows; ++r)
      ASSERT_EQ(rig.terminal.writesAt(r, 0), 0);
    EXPECT_EQ(rig.frame(), "") << what;
  }
}

TEST(RenderErase, ErasesARunInTheRowWithoutRepeat) {
  TerminalCaps caps = fakeCaps(16, {Cap::kEraseChars});
  caps.backColourErase = true;
  Rig rig(std::move(caps));
  rig.screen.put(0, 0, "a" + std::string(30, ' ') + "b", 0x1F);
  EXPECT_EQ(readable(rig.frame()),
            "<cup0,0><sgr0><setaf15><setab4>a<ech30><cup0,31>b<civis>");
  EXPECT_EQ(rig.terminal.at(0, 15).background, 4);
  // Without bce the erase would leave the default background.
  Rig plain(fakeCaps(16, {Cap::kEraseChars}));
  plain.screen.put(0, 0, "a" + std::string(30, ' ') + "b", 0x1F);
  EXPECT_EQ(readable(plain.frame()).find("<ech"), std::string::npos);
}

}  // namespace

}  // namespace terminalHost
