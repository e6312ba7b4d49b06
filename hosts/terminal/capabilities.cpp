// Reading the table's capabilities from terminfo, and the renderer's
// sequences made from them.
#include "hosts/terminal/capabilities.h"

#include <string.h>

// terminfo comes last: its capability macros (lines, columns, bell, ...)
// would otherwise clash with ordinary names above.
#include <curses.h>
#include <term.h>

TerminfoValues::TerminfoValues() {
  for (int& number : number_) number = -1;
}

TerminfoValues readTerminfo() {
  TerminfoValues values;
  for (int row = 0; row < kCapabilityCount; ++row) {
    const Capability& entry = kCapabilities[row];
    switch (entry.type) {
      case CapType::kString: {
        const char* text = tigetstr(entry.name);
        if (text != nullptr && text != reinterpret_cast<char*>(-1)) {
          values.setAt(row, text);
        }
        break;
      }
      case CapType::kNumber:
        values.setNumberAt(row, tigetnum(entry.name));
        break;
      case CapType::kFlag:
        values.setNumberAt(row, tigetflag(entry.name));
        break;
    }
  }
  return values;
}

std::string withoutPadding(const char* text) {
  std::string result;
  if (text == nullptr) return result;
  for (const char* p = text; *p != '\0'; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = strchr(p, '>');
      if (end != nullptr) {
        p = end;
        continue;
      }
    }
    result += *p;
  }
  return result;
}

namespace {

// A colors of 2^24 says that colours are red, green and blue.
constexpr int kRgbColourCount = 1 << 24;

// A capability's string without padding, or "" when the terminal lacks it.
std::string plain(const TerminfoValues& values, Cap cap) {
  return withoutPadding(values.string(cap).c_str());
}

// A capability that takes one number, as a function; null when absent.
std::function<std::string(int)> withOne(const TerminfoValues& values, Cap cap) {
  std::string format = plain(values, cap);
  if (format.empty()) return nullptr;
  return [format](int value) {
    return withoutPadding(tiparm(format.c_str(), value));
  };
}

// rep shows its character with %c, one byte. Where that byte lands is found
// by formatting two different ones, so that a glyph of several UTF-8 bytes
// can take its place; null when rep has no such place.
std::function<std::string(const std::string&, int)> repeatOf(
    const TerminfoValues& values) {
  std::string format = plain(values, Cap::kRepeat);
  if (format.empty()) return nullptr;
  auto slot = [format](int count, size_t& at) {
    const std::string a = withoutPadding(tiparm(format.c_str(), 'a', count));
    const std::string b = withoutPadding(tiparm(format.c_str(), 'b', count));
    at = std::string::npos;
    if (a.size() != b.size()) return std::string();
    for (size_t i = 0; i < a.size(); ++i) {
      if (a[i] == b[i]) continue;
      if (at != std::string::npos || a[i] != 'a' || b[i] != 'b') {
        at = std::string::npos;
        return std::string();
      }
      at = i;
    }
    return a;
  };
  size_t at = 0;
  if (slot(2, at).empty() || at == std::string::npos) return nullptr;
  return [slot](const std::string& glyph, int count) {
    size_t place = 0;
    std::string text = slot(count, place);
    if (place == std::string::npos) return std::string();
    return text.replace(place, 1, glyph);
  };
}

}  // namespace

TerminalCaps capsFrom(const TerminfoValues& values, bool utf8) {
  TerminalCaps caps;
  caps.utf8 = utf8;
  std::string cup = plain(values, Cap::kMoveTo);
  if (!cup.empty()) {
    caps.moveTo = [cup](int row, int col) {
      return withoutPadding(tiparm(cup.c_str(), row, col));
    };
  }
  caps.setForeground = withOne(values, Cap::kSetForeground);
  caps.setBackground = withOne(values, Cap::kSetBackground);
  caps.resetAttributes = plain(values, Cap::kResetAttributes);
  caps.bold = plain(values, Cap::kBold);
  caps.blink = plain(values, Cap::kBlink);
  caps.reverse = plain(values, Cap::kReverse);
  caps.underline = plain(values, Cap::kUnderline);
  caps.hideCursor = plain(values, Cap::kHideCursor);
  caps.showCursor = plain(values, Cap::kShowCursor);
  caps.cursorStyle = withOne(values, Cap::kCursorStyle);
  caps.resetCursorStyle = plain(values, Cap::kResetCursorStyle);
  std::string sync = plain(values, Cap::kSync);
  if (!sync.empty()) {
    caps.syncBegin = withoutPadding(tiparm(sync.c_str(), 1));
    caps.syncEnd = withoutPadding(tiparm(sync.c_str(), 2));
  }
  caps.clearToEnd = plain(values, Cap::kClearToEnd);
  caps.clearToScreenEnd = plain(values, Cap::kClearToScreenEnd);
  caps.eraseChars = withOne(values, Cap::kEraseChars);
  caps.repeat = repeatOf(values);
  const int colours = values.number(Cap::kColours);
  caps.colours = colours > 0 ? colours : 0;
  caps.lastCellScrolls =
      values.flag(Cap::kAutoMargin) && !values.flag(Cap::kEatNewline);
  caps.backColourErase = values.flag(Cap::kBackColourErase);
  caps.coloursAreRgb =
      values.flag(Cap::kDirectColour) || colours >= kRgbColourCount;
  caps.directColour = caps.coloursAreRgb || values.flag(Cap::kTrueColour);
  return caps;
}
