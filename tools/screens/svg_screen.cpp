// The picture is drawn in layers: the black screen, one rectangle per run of
// a background colour (runs of the same place stacked into one), then the
// glyphs, one <text> per row and colour, and the cursor. Every glyph is a
// <tspan> with the x of its own cell, so the grid is exact whatever the font
// and whatever the renderer: renderers disagree on textLength, and librsvg
// reads only the first value of a list of x positions.
#include "tools/screens/svg_screen.h"

#include <stdio.h>

#include <algorithm>
#include <map>
#include <utility>

#include "hosts/shared/cp437.h"

namespace {

constexpr int kCellWidth = 10;
constexpr int kCellHeight = 20;
// DejaVu Sans Mono at 17 px is 10.2 px wide and 19.8 px from its descent
// to its ascent, so box-drawing lines meet across cells.
constexpr int kFontSize = 17;
constexpr int kBaseline = 16;  // from the top of the cell
constexpr char kFonts[] = "DejaVu Sans Mono,Menlo,Consolas,monospace";
// The underline of a monochrome adapter, near the foot of the cell.
constexpr int kUnderlineTop = 17;
constexpr int kUnderlineHeight = 2;

// Attribute bits.
constexpr uint8_t kBlinkBit = 0x80;
constexpr uint8_t kIntenseBit = 0x08;
constexpr uint8_t kMonoVisibleBits =
    0x77;  // a monochrome adapter shows nothing without these

// The sixteen colours of the CGA, EGA and VGA text modes.
constexpr const char* kColours[16] = {
    "#000", "#00a", "#0a0", "#0aa", "#a00", "#a0a", "#a50", "#aaa",
    "#555", "#55f", "#5f5", "#5ff", "#f55", "#f5f", "#ff5", "#fff"};
// A monochrome adapter's green screen: dark, normal, intense.
constexpr const char* kMonoColours[3] = {"#000", "#2b2", "#7f7"};
constexpr int kMonoNormal = 1;
constexpr int kMonoIntense = 2;

// Characters blink every 32 and the cursor every 16 vertical frames: 70 a
// second on a VGA, 50 on a monochrome adapter.
constexpr const char* kColourBlink = ".46s";
constexpr const char* kColourCursorBlink = ".23s";
constexpr const char* kMonoBlink = ".64s";
constexpr const char* kMonoCursorBlink = ".32s";

// How one cell looks: palette numbers of its glyph and its background.
struct Look {
  int fore = 0;  // -1: the glyph does not show
  int back = 0;
  bool blink = false;
  bool underline = false;
};

Look lookOf(uint8_t attr, bool mono) {
  Look look;
  look.blink = (attr & kBlinkBit) != 0;
  const int fore = attr & 0x07;
  const int back = (attr >> 4) & 0x07;
  if (!mono) {
    look.fore = attr & 0x0F;
    look.back = back;
    return look;
  }
  if ((attr & kMonoVisibleBits) == 0) {
    look.fore = -1;
  } else if (fore == 0 && back == 7) {  // reverse video
    look.fore = 0;
    look.back = kMonoNormal;
  } else {
    look.fore = (attr & kIntenseBit) != 0 ? kMonoIntense : kMonoNormal;
    look.underline = fore == 1 && back == 0;
  }
  return look;
}

const char* colourOf(int index, bool mono) {
  return mono ? kMonoColours[index] : kColours[index];
}

bool blankGlyph(uint8_t ch) { return ch == 0x00 || ch == 0x20 || ch == 0xFF; }

// ` name="value"`
std::string attribute(const char* name, int value) {
  return std::string(" ") + name + "=\"" + std::to_string(value) + "\"";
}

void appendEscaped(std::string& out, const char* utf8) {
  for (const char* p = utf8; *p != '\0'; ++p) {
    switch (*p) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += *p;
        break;
    }
  }
}

// Rectangles in cells, of one colour.
struct Rect {
  int col, row, width, height;
};

// Adds a run of `width` cells on `row`, stacking it onto a rectangle that
// ends just above it in the same columns.
void addRun(std::vector<Rect>& rects, int row, int col, int width) {
  for (Rect& r : rects) {
    if (r.col == col && r.width == width && r.row + r.height == row) {
      ++r.height;
      return;
    }
  }
  rects.push_back({col, row, width, 1});
}

std::string rectElement(int x, int y, int width, int height) {
  return "<rect" + attribute("x", x) + attribute("y", y) +
         attribute("width", width) + attribute("height", height) + "/>";
}

// A group of elements in one colour; blinking ones switch off half the time.
std::string group(const char* colour, bool blink, const char* rate,
                  const std::string& elements) {
  std::string out = "<g fill=\"";
  out += colour;
  out += "\">";
  if (blink) {
    out += "<animate attributeName=\"opacity\" values=\"1;0\" dur=\"";
    out += rate;
    out += "\" calcMode=\"discrete\" repeatCount=\"indefinite\"/>";
  }
  out += elements;
  out += "</g>\n";
  return out;
}

// Everything the screen shows above the black ground.
std::string screenBody(const ScreenShot& shot) {
  if (shot.rows <= 0 || shot.cols <= 0 ||
      shot.cells.size() !=
          static_cast<size_t>(shot.rows) * static_cast<size_t>(shot.cols)) {
    return {};
  }
  auto cellAt = [&](int row, int col) {
    return shot.cells[static_cast<size_t>(row * shot.cols + col)];
  };
  auto lookAt = [&](int row, int col) {
    return lookOf(static_cast<uint8_t>(cellAt(row, col) >> 8), shot.mono);
  };
  auto showsGlyph = [&](int row, int col) {
    return lookAt(row, col).fore >= 0 &&
           !blankGlyph(static_cast<uint8_t>(cellAt(row, col) & 0xFF));
  };

  std::map<int, std::vector<Rect>> backs;  // by colour; black is the ground
  // By blink, then colour: the glyphs and underlines of every row.
  std::map<std::pair<bool, int>, std::string> fronts;

  for (int row = 0; row < shot.rows; ++row) {
    for (int col = 0; col < shot.cols;) {
      const int back = lookAt(row, col).back;
      int end = col + 1;
      while (end < shot.cols && lookAt(row, end).back == back) ++end;
      if (back != 0) addRun(backs[back], row, col, end - col);
      col = end;
    }

    for (int col = 0; col < shot.cols;) {
      const Look look = lookAt(row, col);
      if (!look.underline) {
        ++col;
        continue;
      }
      int end = col + 1;
      while (end < shot.cols && lookAt(row, end).underline &&
             lookAt(row, end).fore == look.fore &&
             lookAt(row, end).blink == look.blink) {
        ++end;
      }
      fronts[{look.blink, look.fore}] +=
          rectElement(col * kCellWidth, row * kCellHeight + kUnderlineTop,
                      (end - col) * kCellWidth, kUnderlineHeight);
      col = end;
    }

    // This row's glyphs, by blink and colour.
    std::map<std::pair<bool, int>, std::string> glyphs;
    for (int col = 0; col < shot.cols; ++col) {
      if (!showsGlyph(row, col)) continue;
      const Look look = lookAt(row, col);
      std::string& text = glyphs[{look.blink, look.fore}];
      text += "<tspan" + attribute("x", col * kCellWidth) + ">";
      appendEscaped(text, sharedHost::cp437ToUtf8(
                              static_cast<uint8_t>(cellAt(row, col) & 0xFF)));
      text += "</tspan>";
    }
    for (const auto& [key, text] : glyphs) {
      fronts[key] += "<text" + attribute("y", row * kCellHeight + kBaseline) +
                     ">" + text + "</text>";
    }
  }

  std::string body;
  for (const auto& [colour, rects] : backs) {
    std::string elements;
    for (const Rect& r : rects) {
      elements += rectElement(r.col * kCellWidth, r.row * kCellHeight,
                              r.width * kCellWidth, r.height * kCellHeight);
    }
    body += group(colourOf(colour, shot.mono), false, "", elements);
  }
  for (const auto& [key, elements] : fronts) {
    body += group(colourOf(key.second, shot.mono), key.first,
                  shot.mono ? kMonoBlink : kColourBlink, elements);
  }

  // The cursor: its scan lines scaled to the cell, in the glyph's colour.
  const int start = (shot.cursorShape >> 8) & 0x1F;
  const int last = std::min(shot.cursorShape & 0x1F, shot.charHeight - 1);
  if ((shot.cursorShape & kCursorOff) == 0 && start <= last &&
      shot.cursorRow >= 0 && shot.cursorRow < shot.rows &&
      shot.cursorCol >= 0 && shot.cursorCol < shot.cols &&
      shot.charHeight > 0) {
    const Look look = lookAt(shot.cursorRow, shot.cursorCol);
    const int fore = look.fore >= 0 ? look.fore : (shot.mono ? kMonoNormal : 7);
    const int top = start * kCellHeight / shot.charHeight;
    const int bottom = (last + 1) * kCellHeight / shot.charHeight;
    body += group(colourOf(fore, shot.mono), true,
                  shot.mono ? kMonoCursorBlink : kColourCursorBlink,
                  rectElement(shot.cursorCol * kCellWidth,
                              shot.cursorRow * kCellHeight + top, kCellWidth,
                              std::max(bottom - top, 1)));
  }
  return body;
}

std::string header(const ScreenShot& shot, const std::string& title) {
  const int width = shot.cols * kCellWidth;
  const int height = shot.rows * kCellHeight;
  std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\"" +
                    attribute("width", width) + attribute("height", height) +
                    " viewBox=\"0 0 " + std::to_string(width) + " " +
                    std::to_string(height) + "\" font-family=\"" + kFonts +
                    "\"" + attribute("font-size", kFontSize) + ">\n<title>";
  appendEscaped(out, title.c_str());
  out += "</title>\n<rect" + attribute("width", width) +
         attribute("height", height) + "/>\n";
  return out;
}

// A fraction of the cycle, as SMIL's keyTimes want it: 0, 1 or 0.ddddd.
std::string keyTime(uint64_t micros, uint64_t cycle) {
  const uint64_t scaled = micros * 100000 / cycle;
  if (scaled == 0) return "0";
  if (scaled >= 100000) return "1";
  char text[16];
  snprintf(text, sizeof text, "0.%05u", static_cast<unsigned>(scaled));
  return text;
}

}  // namespace

ScreenShot TakeScreenShot(const PcScreen& screen) {
  ScreenShot shot;
  shot.rows = screen.rows;
  shot.cols = screen.cols;
  shot.mono = screen.mono;
  shot.cells.assign(
      screen.cells,
      screen.cells + static_cast<size_t>(screen.rows) * screen.cols);
  shot.cursorRow = screen.cursorRow;
  shot.cursorCol = screen.cursorCol;
  shot.cursorShape = screen.cursorShape;
  shot.charHeight = screen.charHeight;
  return shot;
}

std::string SvgPicture(const ScreenShot& shot, const std::string& title) {
  return header(shot, title) + screenBody(shot) + "</svg>\n";
}

std::string SvgAnimation(const std::vector<TimedShot>& frames,
                         uint64_t endMicros, const std::string& title) {
  if (frames.empty() || endMicros <= frames.front().startMicros) return {};
  const uint64_t origin = frames.front().startMicros;
  const uint64_t cycle = endMicros - origin;
  const uint64_t cycleMs = (cycle + 500) / 1000;
  char dur[32];
  snprintf(dur, sizeof dur, "%u.%03us", static_cast<unsigned>(cycleMs / 1000),
           static_cast<unsigned>(cycleMs % 1000));

  std::string out = header(frames.front().shot, title);
  if (frames.size() == 1)
    return out + screenBody(frames.front().shot) + "</svg>\n";
  for (size_t i = 0; i < frames.size(); ++i) {
    const bool first = i == 0;
    const bool last = i + 1 == frames.size();
    const std::string from = keyTime(frames[i].startMicros - origin, cycle);
    const std::string to =
        last ? "1" : keyTime(frames[i + 1].startMicros - origin, cycle);
    // A viewer without SMIL shows the last frame, the finished screen.
    out += last ? "<g>" : "<g visibility=\"hidden\">";
    out += "<animate attributeName=\"visibility\" values=\"";
    if (first) {
      out += "visible;hidden\" keyTimes=\"0;" + to;
    } else if (last) {
      out += "hidden;visible\" keyTimes=\"0;" + from;
    } else {
      out += "hidden;visible;hidden\" keyTimes=\"0;" + from + ";" + to;
    }
    out += "\" dur=\"";
    out += dur;
    out += "\" calcMode=\"discrete\" repeatCount=\"indefinite\"/>\n";
    out += screenBody(frames[i].shot);
    out += "</g>\n";
  }
  out += "</svg>\n";
  return out;
}
