// The SVG drawing of screens: colours and attributes of both adapters, the
// grid every glyph stands on, code page 437, the cursor and the animation's
// timing.
#include "tools/screens/svg_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A blank screen in light grey on black with the cursor off.
ScreenShot Blank(int rows, int cols, bool mono = false) {
  ScreenShot shot;
  shot.rows = rows;
  shot.cols = cols;
  shot.mono = mono;
  shot.cells.assign(static_cast<size_t>(rows * cols), 0x0720);
  shot.cursorShape = kCursorOff;
  return shot;
}

void Put(ScreenShot& shot, int row, int col, const std::string& text,
         uint8_t attr) {
  for (char c : text) {
    shot.cells[static_cast<size_t>(row * shot.cols + col++)] =
        static_cast<uint16_t>(attr << 8 | static_cast<uint8_t>(c));
  }
}

// What the picture draws above the black ground.
std::string Body(const ScreenShot& shot) {
  std::string svg = SvgPicture(shot, "t");
  const std::string ground = "<rect width=\"" + std::to_string(shot.cols * 10) +
                             "\" height=\"" + std::to_string(shot.rows * 20) +
                             "\"/>\n";
  size_t start = svg.find(ground);
  EXPECT_NE(start, std::string::npos) << svg;
  if (start == std::string::npos) return svg;
  start += ground.size();
  return svg.substr(start, svg.size() - start - std::string("</svg>\n").size());
}

const std::string kBlink =
    "<animate attributeName=\"opacity\" values=\"1;0\" dur=\".46s\" "
    "calcMode=\"discrete\" "
    "repeatCount=\"indefinite\"/>";
const std::string kMonoBlink =
    "<animate attributeName=\"opacity\" values=\"1;0\" dur=\".64s\" "
    "calcMode=\"discrete\" "
    "repeatCount=\"indefinite\"/>";

TEST(SvgScreen, OneCellOfEachLook) {
  struct Case {
    bool mono;
    uint8_t attr;
    std::string body;
  };
  const std::string a = "<text y=\"16\"><tspan x=\"0\">A</tspan></text>";
  const std::string cell = "<rect x=\"0\" y=\"0\" width=\"10\" height=\"20\"/>";
  const Case cases[] = {
      {false, 0x07, "<g fill=\"#aaa\">" + a + "</g>\n"},
      {false, 0x1F,
       "<g fill=\"#00a\">" + cell + "</g>\n<g fill=\"#fff\">" + a + "</g>\n"},
      {false, 0x4E,
       "<g fill=\"#a00\">" + cell + "</g>\n<g fill=\"#ff5\">" + a + "</g>\n"},
      {false, 0x76,
       "<g fill=\"#aaa\">" + cell + "</g>\n<g fill=\"#a50\">" + a + "</g>\n"},
      // Bit 7 blinks the glyph; the background stays.
      {false, 0x82, "<g fill=\"#0a0\">" + kBlink + a + "</g>\n"},
      {false, 0xC1,
       "<g fill=\"#a00\">" + cell + "</g>\n<g fill=\"#00a\">" + kBlink + a +
           "</g>\n"},
      {false, 0x00, "<g fill=\"#000\">" + a + "</g>\n"},
      // Monochrome: normal, intense, underlined, reverse, invisible.
      {true, 0x07, "<g fill=\"#2b2\">" + a + "</g>\n"},
      {true, 0x0F, "<g fill=\"#7f7\">" + a + "</g>\n"},
      {true, 0x01,
       "<g fill=\"#2b2\"><rect x=\"0\" y=\"17\" width=\"10\" height=\"2\"/>" +
           a + "</g>\n"},
      {true, 0x70,
       "<g fill=\"#2b2\">" + cell + "</g>\n<g fill=\"#000\">" + a + "</g>\n"},
      {true, 0x87, "<g fill=\"#2b2\">" + kMonoBlink + a + "</g>\n"},
      {true, 0x00, ""},
      {true, 0x08, ""},
      // Colours other than reverse video have no background there.
      {true, 0x47, "<g fill=\"#2b2\">" + a + "</g>\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << (c.mono ? "mono " : "colour ") << std::hex << int{c.attr});
    ScreenShot shot = Blank(1, 1, c.mono);
    Put(shot, 0, 0, "A", c.attr);
    EXPECT_EQ(Body(shot), c.body);
  }
}

// Every glyph stands at the x of its own cell on the 10 × 20 grid, whatever
// the font's advance; one <text> per row and look, blanks draw nothing.
TEST(SvgScreen, GlyphsInTheirCells) {
  ScreenShot shot = Blank(3, 20);
  Put(shot, 1, 2, "AB CD  EF", 0x07);
  Put(shot, 1, 11, "G", 0x0F);
  Put(shot, 1, 13, "H", 0x87);
  Put(shot, 2, 0, "x", 0x07);
  EXPECT_EQ(
      Body(shot),
      "<g fill=\"#aaa\"><text y=\"36\"><tspan x=\"20\">A</tspan><tspan "
      "x=\"30\">B</tspan>"
      "<tspan x=\"50\">C</tspan><tspan x=\"60\">D</tspan><tspan "
      "x=\"90\">E</tspan>"
      "<tspan x=\"100\">F</tspan></text>"
      "<text y=\"56\"><tspan x=\"0\">x</tspan></text></g>\n"
      "<g fill=\"#fff\"><text y=\"36\"><tspan x=\"110\">G</tspan></text></g>\n"
      "<g fill=\"#aaa\">" +
          kBlink + "<text y=\"36\"><tspan x=\"130\">H</tspan></text></g>\n");
}

// Rows of the same background in the same columns make one rectangle; a
// blank with a background draws no glyph.
TEST(SvgScreen, BackgroundsStack) {
  ScreenShot shot = Blank(4, 6);
  for (int row = 0; row < 3; ++row) Put(shot, row, 1, "   ", 0x17);
  Put(shot, 3, 1, "  ", 0x17);
  EXPECT_EQ(
      Body(shot),
      "<g fill=\"#00a\"><rect x=\"10\" y=\"0\" width=\"30\" height=\"60\"/>"
      "<rect x=\"10\" y=\"60\" width=\"20\" height=\"20\"/></g>\n");
}

// Code page 437 as its Unicode glyphs; what XML gives a meaning is escaped;
// 00h and FFh are blanks.
TEST(SvgScreen, Glyphs) {
  ScreenShot shot = Blank(1, 12);
  const uint8_t bytes[] = {0xC9, 0xCD, 0x01, 0xB1, 0xE1, '<',
                           '&',  '>',  0x7F, 0x00, 0xFF, 'z'};
  for (int col = 0; col < 12; ++col) {
    shot.cells[static_cast<size_t>(col)] =
        static_cast<uint16_t>(0x0700 | bytes[col]);
  }
  std::string glyphs;
  const char* const expected[] = {"╔",    "═",     "☺",    "▒", "ß",
                                  "&lt;", "&amp;", "&gt;", "⌂"};
  for (int col = 0; col < 9; ++col) {
    glyphs += "<tspan x=\"" + std::to_string(col * 10) + "\">" + expected[col] +
              "</tspan>";
  }
  EXPECT_EQ(Body(shot), "<g fill=\"#aaa\"><text y=\"16\">" + glyphs +
                            "<tspan x=\"110\">z</tspan></text></g>\n");
}

// The cursor's scan lines scaled to the cell, blinking in the glyph's colour;
// an off cursor, one outside the screen or an empty shape draws nothing.
TEST(SvgScreen, Cursor) {
  struct Case {
    uint16_t shape;
    int charHeight;
    int row, col;
    std::string rect;  // "" for none
  };
  const Case cases[] = {
      {0x0E0F, 16, 1, 2, "<rect x=\"20\" y=\"37\" width=\"10\" height=\"3\"/>"},
      {0x000F, 16, 0, 0, "<rect x=\"0\" y=\"0\" width=\"10\" height=\"20\"/>"},
      {0x0607, 8, 0, 1, "<rect x=\"10\" y=\"15\" width=\"10\" height=\"5\"/>"},
      {0x0B1F, 14, 0, 0, "<rect x=\"0\" y=\"15\" width=\"10\" height=\"5\"/>"},
      {0x2E0F, 16, 0, 0, ""},
      {0x0F0E, 16, 0, 0, ""},
      {0x0E0F, 16, 2, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.shape);
    ScreenShot shot = Blank(2, 3);
    shot.cursorShape = c.shape;
    shot.charHeight = c.charHeight;
    shot.cursorRow = c.row;
    shot.cursorCol = c.col;
    EXPECT_EQ(Body(shot),
              c.rect.empty()
                  ? ""
                  : "<g fill=\"#aaa\"><animate attributeName=\"opacity\" "
                    "values=\"1;0\" dur=\".23s\" calcMode=\"discrete\" "
                    "repeatCount=\"indefinite\"/>" +
                        c.rect + "</g>\n");
  }
}

TEST(SvgScreen, PictureHeader) {
  ScreenShot shot = Blank(25, 80);
  EXPECT_EQ(
      SvgPicture(shot, "a <b> & c"),
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"800\" height=\"500\" "
      "viewBox=\"0 0 800 500\" font-family=\"DejaVu Sans "
      "Mono,Menlo,Consolas,monospace\" "
      "font-size=\"17\">\n<title>a &lt;b&gt; &amp; c</title>\n"
      "<rect width=\"800\" height=\"500\"/>\n</svg>\n");
  shot.cells.pop_back();  // a screen that lies about its size draws nothing
  EXPECT_EQ(Body(shot), "");
}

// Each frame shows from its start to the next one's, as fractions of the
// cycle; the last one until the end, and without SMIL it alone shows.
TEST(SvgScreen, AnimationTiming) {
  std::vector<TimedShot> frames;
  for (uint64_t start : {1000u, 2000u, 4000u}) {
    ScreenShot shot = Blank(1, 1);
    Put(shot, 0, 0, std::string(1, static_cast<char>('a' + frames.size())),
        0x07);
    frames.push_back({start, shot});
  }
  const std::string svg = SvgAnimation(frames, 5000, "t");
  const std::string common =
      "\" dur=\"0.004s\" calcMode=\"discrete\" repeatCount=\"indefinite\"/>\n";
  const std::string expected[] = {
      "<g visibility=\"hidden\"><animate attributeName=\"visibility\" "
      "values=\"visible;hidden\" "
      "keyTimes=\"0;0.25000" +
          common +
          "<g fill=\"#aaa\"><text y=\"16\"><tspan "
          "x=\"0\">a</tspan></text></g>\n</g>\n",
      "<g visibility=\"hidden\"><animate attributeName=\"visibility\" "
      "values=\"hidden;visible;hidden\" keyTimes=\"0;0.25000;0.75000" +
          common +
          "<g fill=\"#aaa\"><text y=\"16\"><tspan "
          "x=\"0\">b</tspan></text></g>\n</g>\n",
      "<g><animate attributeName=\"visibility\" values=\"hidden;visible\" "
      "keyTimes=\"0;0.75000" +
          common +
          "<g fill=\"#aaa\"><text y=\"16\"><tspan "
          "x=\"0\">c</tspan></text></g>\n</g>\n</svg>\n",
  };
  size_t at = svg.find("<g visibility");
  ASSERT_NE(at, std::string::npos) << svg;
  for (const std::string& part : expected) {
    EXPECT_EQ(svg.substr(at, part.size()), part);
    at += part.size();
  }
  EXPECT_EQ(at, svg.size());

  EXPECT_EQ(SvgAnimation(frames, 1000, "t"), "") << "an empty cycle";
  EXPECT_EQ(SvgAnimation({}, 1000, "t"), "");
}

}  // namespace
