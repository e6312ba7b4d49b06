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

// A compiled string's bytes, appended ...
struct Appender {
  std::string& out;
  const std::string& literal;  // the string's text
  void text(uint32_t begin, uint32_t end) {
    out.append(literal.data() + begin, end - begin);
  }
  // The characters the number took.
  size_t number(int value, bool character) {
    if (character) {
      // tiparm sends a character 0 as 80h, which terminals ignore.
      const auto byte = static_cast<uint8_t>(value);
      out += static_cast<char>(byte == 0 ? 0x80 : byte);
      return 1;
    }
    const size_t before = out.size();
    appendDecimal(out, value);
    return out.size() - before;
  }
};

// ... or counted.
struct Counter {
  size_t length;
  void text(uint32_t begin, uint32_t end) { length += end - begin; }
  size_t number(int value, bool character) {
    const size_t taken = character ? 1 : decimalLength(value);
    length += taken;
    return taken;
  }
};

// The numbers a compiled string without conditions is checked with against
// tiparm: every length of a decimal number the renderer sends, and the
// colour bounds where entries change their form.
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

// Whether a string with conditions gives tiparm's bytes for numbers of this
// kind (fill's answer), found with these; when it does not, tiparm fills it
// in from now on. A string of one number is checked at its first use for
// every kind a number below kKeptNumbers can have, so that a colour's first
// use later costs no tiparm: one number on each side of every place where a
// condition's answer or a number's length changes.
bool ParamString::vouched(uint64_t kind, int first, int second) const {
  if (!compiled_) return false;
  for (uint64_t known : vouched_) {
    if (known == kind) return true;
  }
  const auto check = [this](int a, int b) {
    std::string mine;
    Appender appender{mine, text_};
    const uint64_t found = fill<true>(a, b, appender);
    for (uint64_t known : vouched_) {
      if (known == found) return true;
    }
    if (mine != withoutPadding(tiparm(format_.c_str(), a, b))) {
      compiled_ = false;
      return false;
    }
    vouched_.push_back(found);
    return true;
  };
  if (parameters_ == 1 && vouched_.empty()) {
    std::vector<int> samples = {0, kKeptNumbers - 1};
    const auto around = [&samples](int edge) {
      for (int n = edge - 1; n <= edge; ++n) {
        if (n >= 0 && n < kKeptNumbers) samples.push_back(n);
      }
    };
    for (const Piece& piece : pieces_) {
      if (piece.parameter == 0 && piece.character) {
        // A character's low byte 0.
        const int zero = (256 - piece.offset % 256) % 256;
        around(zero);
        around(zero + 1);
      } else if (piece.parameter == 0) {
        // Where the number's length changes, negative numbers' too.
        for (int bound : {-99, -9, 0, 10, 100}) around(bound - piece.offset);
      }
      if (piece.jump != 'u') continue;
      // The answer of a + k against b changes between b - k - 1 and b - k
      // (and at b - k + 1 for '>' and '=').
      const Value& number = piece.a.parameter >= 0 ? piece.a : piece.b;
      const Value& other = piece.a.parameter >= 0 ? piece.b : piece.a;
      if (number.parameter < 0) continue;
      around(other.number - number.number);
      around(other.number - number.number + 1);
    }
    for (int n : samples) {
      if (!check(n, 0)) return false;
    }
    for (uint64_t known : vouched_) {
      if (known == kind) return true;
    }
  }
  return check(first, second);
}

bool ParamString::compiled() const {
  return conditional_ ? compiled_ : checkedCompiled();
}

// The strings that only show their numbers, each perhaps plus a constant:
// literal text, %%, %i, %p1 and %p2, %{n}, %'c', %+, %- and %d or %c; and
// conditions (%? %t %e %;) on one number compared to a constant (%<, %>,
// %=) or on a number alone. Anything else (other arithmetic, widths,
// variables) is left to tiparm.
bool ParamString::compile() {
  // A comparison's answer on the stack, its operands kept aside.
  constexpr int8_t kCompared = -2;
  std::vector<Value> stack;
  Value comparedA{}, comparedB{};
  char comparison = 0;
  // Each %? open: the piece that skips its branch unless its condition
  // holds (-1: none), and the pieces that go on after its %;.
  struct Level {
    int unless;
    std::vector<size_t> ends;
  };
  std::vector<Level> levels;
  int increment[2] = {0, 0};
  uint32_t textBegin = 0;
  auto pop = [&stack](Value& value) {
    if (stack.empty() || stack.back().parameter == kCompared) return false;
    value = stack.back();
    stack.pop_back();
    return true;
  };
  auto piece = [&](int8_t parameter, bool character, int32_t offset,
                   char jump) {
    Piece p{};
    p.textBegin = textBegin;
    p.textEnd = static_cast<uint32_t>(text_.size());
    p.parameter = parameter;
    p.character = character;
    p.offset = offset;
    p.jump = jump;
    pieces_.push_back(p);
    textBegin = p.textEnd;
    return pieces_.size() - 1;
  };
  // A condition compares a parameter with a constant, or constants.
  auto comparable = [](const Value& a, const Value& b) {
    return a.parameter < 0 || b.parameter < 0;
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
        stack.push_back({static_cast<int8_t>(n), increment[n]});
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
      case '<':
      case '>':
      case '=':
        if (!pop(b) || !pop(a) || !comparable(a, b)) return false;
        comparedA = a;
        comparedB = b;
        comparison = f[i];
        stack.push_back({kCompared, 0});
        break;
      case '?':
        if (!stack.empty()) return false;
        conditional_ = true;
        levels.push_back({-1, {}});
        break;
      case 't': {
        if (levels.empty() || levels.back().unless >= 0 || stack.size() != 1) {
          return false;
        }
        const Value condition = stack.back();
        stack.pop_back();
        const size_t at = piece(-1, false, 0, 'u');
        if (condition.parameter == kCompared) {
          pieces_[at].a = comparedA;
          pieces_[at].b = comparedB;
          pieces_[at].compare = comparison;
        } else {
          pieces_[at].a = condition;
          pieces_[at].b = {-1, 0};
        }
        levels.back().unless = static_cast<int>(at);
        break;
      }
      case 'e': {
        if (levels.empty() || levels.back().unless < 0 || !stack.empty()) {
          return false;
        }
        Level& level = levels.back();
        level.ends.push_back(piece(-1, false, 0, 'j'));
        pieces_[static_cast<size_t>(level.unless)].next =
            static_cast<uint16_t>(pieces_.size());
        level.unless = -1;
        break;
      }
      case ';': {
        if (levels.empty() || !stack.empty()) return false;
        piece(-1, false, 0, 0);
        const auto after = static_cast<uint16_t>(pieces_.size());
        const Level& level = levels.back();
        if (level.unless >= 0) {
          pieces_[static_cast<size_t>(level.unless)].next = after;
        }
        for (size_t end : level.ends) pieces_[end].next = after;
        levels.pop_back();
        break;
      }
      case 'd':
      case 'c':
        if (!pop(a)) return false;
        if (a.parameter < 0) {
          if (f[i] == 'c') return false;
          appendDecimal(text_, a.number);
          break;
        }
        piece(a.parameter, f[i] == 'c', a.number, 0);
        break;
      default:
        return false;
    }
    if (pieces_.size() > UINT16_MAX - 2) return false;
  }
  if (!levels.empty()) return false;
  piece(-1, false, 0, 0);
  // A kind of numbers (see fill) must fit in its 64 bits.
  int kindBits = 2;
  for (const Piece& p : pieces_) {
    if (p.parameter >= 0) kindBits += p.character ? 1 : 4;
    if (p.jump == 'u') ++kindBits;
  }
  if (kindBits > 64) return false;
  return text_.find("$<") == std::string::npos;
}

// Runs the pieces for these numbers: out.text(begin, end) for each run of
// literal text, out.number(value, character) for each number. With
// conditions, returns their kind: which way each condition went, how many
// characters each number took (a character: whether it was 0) and whether
// the two numbers were the same. Numbers of one kind give the same text in
// the same places, and there the digits of a parameter plus the same
// constant: one check against tiparm stands for them all.
template <bool kKinds, typename Out>
uint64_t ParamString::fill(int first, int second, Out& out) const {
  const int numbers[2] = {first, second};
  // compile made sure that every kind fits.
  uint64_t kind = 1;
  const auto note = [&kind](uint64_t value, int bits) {
    if (kKinds) kind = kind << bits | value;
  };
  note(parameters_ > 1 && first == second ? 1 : 0, 1);
  const auto valueOf = [&numbers](const Value& value) {
    return value.parameter < 0 ? value.number
                               : numbers[value.parameter] + value.number;
  };
  size_t i = 0;
  while (i < pieces_.size()) {
    const Piece& piece = pieces_[i];
    if (piece.textEnd != piece.textBegin) {
      out.text(piece.textBegin, piece.textEnd);
    }
    if (piece.parameter >= 0) {
      const int value = numbers[piece.parameter] + piece.offset;
      const size_t taken = out.number(value, piece.character);
      if (piece.character) {
        note((value & 0xFF) == 0 ? 1 : 0, 1);
      } else {
        note(taken, 4);
      }
    }
    ++i;
    if (piece.jump == 'j') {
      i = piece.next;
    } else if (piece.jump == 'u') {
      const int a = valueOf(piece.a);
      const int b = valueOf(piece.b);
      const bool holds = piece.compare == '<'   ? a < b
                         : piece.compare == '>' ? a > b
                         : piece.compare == '=' ? a == b
                                                : a != 0;
      note(holds ? 1 : 0, 1);
      if (!holds) i = piece.next;
    }
  }
  return kind;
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

// A string with conditions keeps what it gave each colour-sized number,
// so that a colour costs its conditions once.
const std::string* ParamString::kept(int first, int second) const {
  if (!conditional_ || parameters_ != 1 || second != 0 || first < 0 ||
      first >= kKeptNumbers || !compiled_) {
    return nullptr;
  }
  if (kept_.empty()) kept_.resize(kKeptNumbers);
  Kept& kept = kept_[static_cast<size_t>(first)];
  if (!kept.made) {
    Appender appender{kept.bytes, text_};
    if (!vouched(fill<true>(first, second, appender), first, second)) {
      kept.bytes.clear();
      return nullptr;
    }
    kept.made = true;
  }
  return &kept.bytes;
}

void ParamString::append(std::string& out, int first, int second) const {
  if (format_.empty()) return;
  if (const std::string* bytes = kept(first, second)) {
    out += *bytes;
    return;
  }
  if (conditional_ ? compiled_ : checkedCompiled()) {
    Appender appender{out, text_};
    if (!conditional_) {
      fill<false>(first, second, appender);
      return;
    }
    const size_t before = out.size();
    if (vouched(fill<true>(first, second, appender), first, second)) return;
    out.resize(before);
  }
  out += formatted(first, second);
}

size_t ParamString::length(int first, int second) const {
  if (format_.empty()) return 0;
  if (const std::string* bytes = kept(first, second)) return bytes->size();
  if (conditional_ ? compiled_ : checkedCompiled()) {
    if (!conditional_) {
      // The text, and the numbers every string without conditions shows.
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
    Counter counter{0};
    if (vouched(fill<true>(first, second, counter), first, second)) {
      return counter.length;
    }
  }
  return formatted(first, second).size();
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
