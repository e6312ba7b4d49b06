// Reading the table's capabilities from terminfo, and the renderer's
// sequences made from them.
#include "hosts/terminal/capabilities.h"

#include <string.h>

// terminfo comes last: its capability macros (lines, columns, bell, ...)
// would otherwise clash with ordinary names above.
#include <curses.h>
#include <term.h>

namespace terminalHost {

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

// A capability that takes numbers; empty when absent.
ParamString withNumbers(const TerminfoValues& values, Cap cap, int count) {
  std::string format = plain(values, cap);
  if (format.empty()) return nullptr;
  return ParamString(std::move(format), count);
}

// rep shows its character with %c, one byte; an entry whose rep does not
// show it there, once, offers none.
ParamString repeatOf(const TerminfoValues& values) {
  std::string format = plain(values, Cap::kRepeat);
  if (format.empty()) return nullptr;
  const std::string a = withoutPadding(tiparm(format.c_str(), 'a', 2));
  const std::string b = withoutPadding(tiparm(format.c_str(), 'b', 2));
  if (a.size() != b.size()) return nullptr;
  int places = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] == b[i]) continue;
    if (a[i] != 'a' || b[i] != 'b') return nullptr;
    ++places;
  }
  if (places != 1) return nullptr;
  return ParamString(std::move(format), 2);
}

// Decimal digits of `value` appended, as printf's %d has them.
void appendDecimal(std::string& out, int value) {
  char digits[12];
  int n = 0;
  unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value)
                                 : static_cast<unsigned>(value);
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) out += '-';
  while (n > 0) out += digits[--n];
}

size_t decimalLength(int value) {
  size_t length = value < 0 ? 2 : 1;
  unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value)
                                 : static_cast<unsigned>(value);
  while (magnitude >= 10) {
    magnitude /= 10;
    ++length;
  }
  return length;
}

// The numbers a compiled string is checked with against tiparm: every
// length of a decimal number the renderer sends, and the colour bounds
// where entries change their form.
constexpr int kCheckedNumbers[] = {0, 1, 7, 8, 9, 10, 15, 16, 99, 100, 255};
constexpr int kFixedNumber = 42;

}  // namespace

ParamString::ParamString(std::string format, int parameters)
    : format_(std::move(format)), parameters_(parameters) {
  compiled_ = compile();
}

// The text and its places stand for tiparm only if they give its bytes:
// each number checked in each place, the other one fixed.
bool ParamString::checkedCompiled() const {
  if (checked_) return compiled_;
  checked_ = true;
  for (int place = 0; place < parameters_ && compiled_; ++place) {
    for (int number : kCheckedNumbers) {
      const int first = place == 0 ? number : kFixedNumber;
      const int second = place == 1        ? number
                         : parameters_ > 1 ? kFixedNumber
                                           : 0;
      std::string mine;
      append(mine, first, second);
      if (mine != withoutPadding(tiparm(format_.c_str(), first, second))) {
        compiled_ = false;
        break;
      }
    }
  }
  return compiled_;
}

bool ParamString::compiled() const { return checkedCompiled(); }

// The strings that only show their numbers, each perhaps plus a constant:
// literal text, %%, %i, %p1 and %p2, %{n}, %'c', %+, %- and %d or %c.
// Anything else (conditions, other arithmetic, widths, variables) is left
// to tiparm.
bool ParamString::compile() {
  struct Value {
    int parameter;  // 0 or 1, or -1: a constant
    int number;     // the constant, or what is added to the parameter
  };
  std::vector<Value> stack;
  int increment[2] = {0, 0};
  auto pop = [&stack](Value& value) {
    if (stack.empty()) return false;
    value = stack.back();
    stack.pop_back();
    return true;
  };
  const std::string& f = format_;
  for (size_t i = 0; i < f.size(); ++i) {
    if (f[i] != '%') {
      text_ += f[i];
      continue;
    }
    if (++i >= f.size()) return false;
    Value a{}, b{};
    switch (f[i]) {
      case '%':
        text_ += '%';
        break;
      case 'i':
        ++increment[0];
        ++increment[1];
        break;
      case 'p': {
        if (i + 1 >= f.size()) return false;
        const int n = f[++i] - '1';
        if (n < 0 || n >= parameters_) return false;
        stack.push_back({n, increment[n]});
        break;
      }
      case '{': {
        int number = 0;
        size_t j = i + 1;
        for (; j < f.size() && f[j] >= '0' && f[j] <= '9' && j < i + 6; ++j) {
          number = number * 10 + (f[j] - '0');
        }
        if (j == i + 1 || j >= f.size() || f[j] != '}') return false;
        stack.push_back({-1, number});
        i = j;
        break;
      }
      case '\'':
        if (i + 2 >= f.size() || f[i + 2] != '\'') return false;
        stack.push_back({-1, static_cast<unsigned char>(f[i + 1])});
        i += 2;
        break;
      case '+':
        if (!pop(b) || !pop(a) || (a.parameter >= 0 && b.parameter >= 0)) {
          return false;
        }
        stack.push_back({a.parameter >= 0 ? a.parameter : b.parameter,
                         a.number + b.number});
        break;
      case '-':
        if (!pop(b) || !pop(a) || b.parameter >= 0) return false;
        stack.push_back({a.parameter, a.number - b.number});
        break;
      case 'd':
      case 'c':
        if (!pop(a)) return false;
        if (a.parameter < 0) {
          if (f[i] == 'c') return false;
          appendDecimal(text_, a.number);
          break;
        }
        pieces_.push_back({static_cast<uint32_t>(text_.size()),
                           static_cast<int8_t>(a.parameter), f[i] == 'c',
                           a.number});
        break;
      default:
        return false;
    }
  }
  pieces_.push_back({static_cast<uint32_t>(text_.size()), -1, false, 0});
  return text_.find("$<") == std::string::npos;
}

const std::string& ParamString::formatted(int first, int second) const {
  const uint64_t key = static_cast<uint64_t>(static_cast<uint32_t>(first))
                           << 32 |
                       static_cast<uint32_t>(second);
  auto found = formattedBy_.find(key);
  if (found == formattedBy_.end()) {
    found = formattedBy_
                .emplace(key,
                         withoutPadding(tiparm(format_.c_str(), first, second)))
                .first;
  }
  return found->second;
}

void ParamString::append(std::string& out, int first, int second) const {
  if (format_.empty()) return;
  if (!checkedCompiled()) {
    out += formatted(first, second);
    return;
  }
  const int numbers[2] = {first, second};
  uint32_t at = 0;
  for (const Piece& piece : pieces_) {
    out.append(text_, at, piece.textEnd - at);
    at = piece.textEnd;
    if (piece.parameter < 0) continue;
    const int value = numbers[piece.parameter] + piece.offset;
    if (piece.character) {
      // tiparm sends a character 0 as 80h, which terminals ignore.
      const auto byte = static_cast<uint8_t>(value);
      out += static_cast<char>(byte == 0 ? 0x80 : byte);
    } else {
      appendDecimal(out, value);
    }
  }
}

size_t ParamString::length(int first, int second) const {
  if (format_.empty()) return 0;
  if (!checkedCompiled()) return formatted(first, second).size();
  const int numbers[2] = {first, second};
  size_t length = text_.size();
  for (const Piece& piece : pieces_) {
    if (piece.parameter < 0) continue;
    length += piece.character
                  ? 1
                  : decimalLength(numbers[piece.parameter] + piece.offset);
  }
  return length;
}

std::string ParamString::operator()(int first, int second) const {
  std::string out;
  append(out, first, second);
  return out;
}

std::string ParamString::operator()(const std::string& glyph, int count) const {
  // Where the character goes: the one byte that differs between two.
  const std::string a = (*this)('a', count);
  const std::string b = (*this)('b', count);
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (a[i] != b[i]) return std::string(a).replace(i, 1, glyph);
  }
  return std::string();
}

TerminalCaps capsFrom(const TerminfoValues& values, bool utf8) {
  TerminalCaps caps;
  caps.utf8 = utf8;
  caps.moveTo = withNumbers(values, Cap::kMoveTo, 2);
  caps.setForeground = withNumbers(values, Cap::kSetForeground, 1);
  caps.setBackground = withNumbers(values, Cap::kSetBackground, 1);
  caps.resetAttributes = plain(values, Cap::kResetAttributes);
  caps.bold = plain(values, Cap::kBold);
  caps.blink = plain(values, Cap::kBlink);
  caps.reverse = plain(values, Cap::kReverse);
  caps.underline = plain(values, Cap::kUnderline);
  caps.hideCursor = plain(values, Cap::kHideCursor);
  caps.showCursor = plain(values, Cap::kShowCursor);
  caps.cursorStyle = withNumbers(values, Cap::kCursorStyle, 1);
  caps.resetCursorStyle = plain(values, Cap::kResetCursorStyle);
  std::string sync = plain(values, Cap::kSync);
  if (!sync.empty()) {
    caps.syncBegin = withoutPadding(tiparm(sync.c_str(), 1));
    caps.syncEnd = withoutPadding(tiparm(sync.c_str(), 2));
  }
  caps.clearToEnd = plain(values, Cap::kClearToEnd);
  caps.clearToScreenEnd = plain(values, Cap::kClearToScreenEnd);
  caps.eraseChars = withNumbers(values, Cap::kEraseChars, 1);
  caps.repeat = repeatOf(values);
  caps.scrollForward = plain(values, Cap::kScrollForward);
  caps.scrollReverse = plain(values, Cap::kScrollReverse);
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

}  // namespace terminalHost
