// Every terminfo capability the terminal host reads, named once in one
// table and read once at start-up, and the renderer's view of them.
//
//   setupterm(...);                        // the terminal's entry
//   TerminfoValues values = readTerminfo();
//   TerminalCaps caps = capsFrom(values, utf8);
//   values.string(Cap::kBell) ...
//
// A new capability is a row in kCapabilities (and a Cap); the renderer's
// sequences also get a field in TerminalCaps, filled in capsFrom. Test
// terminals (hosts/terminal/test_support) are entries of the same table.
#pragma once

#include <stdint.h>

#include <cstddef>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "hosts/shared/pc_keys.h"
#include "machine/machine.h"

namespace terminalHost {

// What the program does with a capability. The rows of kCapabilities come in
// this order; the keys follow them.
enum class Cap : uint8_t {
  // The renderer's sequences and what it needs to know.
  kMoveTo,            // cup: the cursor to (row, column), 0-based
  kSetForeground,     // setaf: foreground to an ANSI colour number
  kSetBackground,     // setab: background to an ANSI colour number
  kResetAttributes,   // sgr0
  kBold,              // bold
  kBlink,             // blink
  kReverse,           // rev
  kUnderline,         // smul
  kHideCursor,        // civis
  kShowCursor,        // cnorm
  kCursorStyle,       // Ss: DECSCUSR style (extended)
  kResetCursorStyle,  // Se (extended)
  kSync,        // Sync: 1 begins a synchronized frame, 2 ends it (extended)
  kClearToEnd,  // el
  kClearToScreenEnd,  // ed: erases from the cursor to the end of the screen
  kEraseChars,        // ech: erases a number of cells from the cursor
  kRepeat,            // rep: a character and how many times it is shown
  kScrollForward,     // ind: at the bottom row, scrolls the text up a row
  kScrollReverse,     // ri: at the top row, scrolls the text down a row
  kColours,           // colors: how many the terminal has
  kAutoMargin,        // am: a glyph in the last column moves the cursor on
  kEatNewline,        // xenl: ... only when the next glyph comes
  kBackColourErase,   // bce: erasing fills with the background in force
  kDirectColour,      // RGB: colours as red, green and blue (extended)
  kTrueColour,        // Tc: tmux's name for the same (extended)
  // The host's.
  kBell,         // bel
  kCursorQuery,  // u7: asks where the cursor is
  kLines,        // lines: the size when the terminal does not say
  kColumns,      // cols
  // A key string: the row says which PC key.
  kKey,
};

enum class CapType : uint8_t { kString, kNumber, kFlag };

struct Capability {
  Cap cap;             // what the program calls it; kKey for every key
  const char* name;    // terminfo's own name
  CapType type;        // what tigetstr, tigetnum or tigetflag reads
  uint8_t parameters;  // strings: how many numbers tiparm puts in
  uint16_t key;        // kKey: the PC key ...
  uint8_t modifiers;   // ... and the modifiers held with it (kMod...)
};

// clang-format off
inline constexpr Capability kCapabilities[] = {
    {Cap::kMoveTo, "cup", CapType::kString, 2, 0, 0},
    {Cap::kSetForeground, "setaf", CapType::kString, 1, 0, 0},
    {Cap::kSetBackground, "setab", CapType::kString, 1, 0, 0},
    {Cap::kResetAttributes, "sgr0", CapType::kString, 0, 0, 0},
    {Cap::kBold, "bold", CapType::kString, 0, 0, 0},
    {Cap::kBlink, "blink", CapType::kString, 0, 0, 0},
    {Cap::kReverse, "rev", CapType::kString, 0, 0, 0},
    {Cap::kUnderline, "smul", CapType::kString, 0, 0, 0},
    {Cap::kHideCursor, "civis", CapType::kString, 0, 0, 0},
    {Cap::kShowCursor, "cnorm", CapType::kString, 0, 0, 0},
    {Cap::kCursorStyle, "Ss", CapType::kString, 1, 0, 0},
    {Cap::kResetCursorStyle, "Se", CapType::kString, 0, 0, 0},
    {Cap::kSync, "Sync", CapType::kString, 1, 0, 0},
    {Cap::kClearToEnd, "el", CapType::kString, 0, 0, 0},
    {Cap::kClearToScreenEnd, "ed", CapType::kString, 0, 0, 0},
    {Cap::kEraseChars, "ech", CapType::kString, 1, 0, 0},
    {Cap::kRepeat, "rep", CapType::kString, 2, 0, 0},
    {Cap::kScrollForward, "ind", CapType::kString, 0, 0, 0},
    {Cap::kScrollReverse, "ri", CapType::kString, 0, 0, 0},
    {Cap::kColours, "colors", CapType::kNumber, 0, 0, 0},
    {Cap::kAutoMargin, "am", CapType::kFlag, 0, 0, 0},
    {Cap::kEatNewline, "xenl", CapType::kFlag, 0, 0, 0},
    {Cap::kBackColourErase, "bce", CapType::kFlag, 0, 0, 0},
    {Cap::kDirectColour, "RGB", CapType::kFlag, 0, 0, 0},
    {Cap::kTrueColour, "Tc", CapType::kFlag, 0, 0, 0},
    {Cap::kBell, "bel", CapType::kString, 0, 0, 0},
    {Cap::kCursorQuery, "u7", CapType::kString, 0, 0, 0},
    {Cap::kLines, "lines", CapType::kNumber, 0, 0, 0},
    {Cap::kColumns, "cols", CapType::kNumber, 0, 0, 0},
    // The keys, as the decoder learns them (before its built-in forms).
    {Cap::kKey, "kcuu1", CapType::kString, 0, kKeyUp, 0},
    {Cap::kKey, "kcud1", CapType::kString, 0, kKeyDown, 0},
    {Cap::kKey, "kcub1", CapType::kString, 0, kKeyLeft, 0},
    {Cap::kKey, "kcuf1", CapType::kString, 0, kKeyRight, 0},
    {Cap::kKey, "khome", CapType::kString, 0, kKeyHome, 0},
    {Cap::kKey, "kend", CapType::kString, 0, kKeyEnd, 0},
    {Cap::kKey, "kich1", CapType::kString, 0, kKeyIns, 0},
    {Cap::kKey, "kdch1", CapType::kString, 0, kKeyDel, 0},
    {Cap::kKey, "kpp", CapType::kString, 0, kKeyPgUp, 0},
    {Cap::kKey, "knp", CapType::kString, 0, kKeyPgDn, 0},
    {Cap::kKey, "kcbt", CapType::kString, 0, kKeyShiftTab, 0},
    {Cap::kKey, "kf1", CapType::kString, 0, sharedHost::functionKey(1), 0},
    {Cap::kKey, "kf2", CapType::kString, 0, sharedHost::functionKey(2), 0},
    {Cap::kKey, "kf3", CapType::kString, 0, sharedHost::functionKey(3), 0},
    {Cap::kKey, "kf4", CapType::kString, 0, sharedHost::functionKey(4), 0},
    {Cap::kKey, "kf5", CapType::kString, 0, sharedHost::functionKey(5), 0},
    {Cap::kKey, "kf6", CapType::kString, 0, sharedHost::functionKey(6), 0},
    {Cap::kKey, "kf7", CapType::kString, 0, sharedHost::functionKey(7), 0},
    {Cap::kKey, "kf8", CapType::kString, 0, sharedHost::functionKey(8), 0},
    {Cap::kKey, "kf9", CapType::kString, 0, sharedHost::functionKey(9), 0},
    {Cap::kKey, "kf10", CapType::kString, 0, kKeyF10, 0},
    {Cap::kKey, "kf11", CapType::kString, 0, kKeyF11, 0},
    {Cap::kKey, "kf12", CapType::kString, 0, kKeyF12, 0},
    // Shifted editing keys are the plain ones on a PC.
    {Cap::kKey, "kLFT", CapType::kString, 0, kKeyLeft, sharedHost::kModShift},
    {Cap::kKey, "kRIT", CapType::kString, 0, kKeyRight, sharedHost::kModShift},
    {Cap::kKey, "kHOM", CapType::kString, 0, kKeyHome, sharedHost::kModShift},
    {Cap::kKey, "kEND", CapType::kString, 0, kKeyEnd, sharedHost::kModShift},
    {Cap::kKey, "kIC", CapType::kString, 0, kKeyIns, sharedHost::kModShift},
    {Cap::kKey, "kDC", CapType::kString, 0, kKeyDel, sharedHost::kModShift},
    {Cap::kKey, "kPRV", CapType::kString, 0, kKeyPgUp, sharedHost::kModShift},
    {Cap::kKey, "kNXT", CapType::kString, 0, kKeyPgDn, sharedHost::kModShift},
    // ncurses' extended names for the Ctrl variants.
    {Cap::kKey, "kLFT5", CapType::kString, 0, kKeyLeft, sharedHost::kModCtrl},
    {Cap::kKey, "kRIT5", CapType::kString, 0, kKeyRight, sharedHost::kModCtrl},
    {Cap::kKey, "kEND5", CapType::kString, 0, kKeyEnd, sharedHost::kModCtrl},
    {Cap::kKey, "kNXT5", CapType::kString, 0, kKeyPgDn, sharedHost::kModCtrl},
    {Cap::kKey, "kHOM5", CapType::kString, 0, kKeyHome, sharedHost::kModCtrl},
    {Cap::kKey, "kPRV5", CapType::kString, 0, kKeyPgUp, sharedHost::kModCtrl},
};
// clang-format on

inline constexpr int kCapabilityCount =
    static_cast<int>(sizeof kCapabilities / sizeof kCapabilities[0]);
inline constexpr int kFirstKeyRow = static_cast<int>(Cap::kKey);

// The rows before the keys are in the order of Cap, so that a Cap is its
// row; every row from kFirstKeyRow on is a key.
constexpr bool capabilitiesInOrder() {
  for (int row = 0; row < kCapabilityCount; ++row) {
    const Cap want = row < kFirstKeyRow ? static_cast<Cap>(row) : Cap::kKey;
    if (kCapabilities[row].cap != want) return false;
  }
  return true;
}
static_assert(capabilitiesInOrder(), "kCapabilities follows Cap");

// What terminfo says of each row of kCapabilities. Strings are as terminfo
// has them, padding included ("" when absent); numbers are tigetnum's (-1
// when absent); flags 1 when set.
class TerminfoValues {
 public:
  TerminfoValues();

  const std::string& string(Cap cap) const { return text_[rowOf(cap)]; }
  int number(Cap cap) const { return number_[rowOf(cap)]; }
  bool flag(Cap cap) const { return number_[rowOf(cap)] > 0; }
  const std::string& stringAt(int row) const { return text_[row]; }

  void set(Cap cap, std::string text) { text_[rowOf(cap)] = std::move(text); }
  void set(Cap cap, int number) { number_[rowOf(cap)] = number; }
  void setAt(int row, std::string text) { text_[row] = std::move(text); }
  void setNumberAt(int row, int number) { number_[row] = number; }

 private:
  static int rowOf(Cap cap) { return static_cast<int>(cap); }

  std::string text_[kCapabilityCount];
  int number_[kCapabilityCount];
};

// Reads every row from the entry setupterm loaded.
TerminfoValues readTerminfo();

// How the sixteen PC colours reach the terminal.
enum class Palette : uint8_t {
  kTerminal,  // as ANSI colour numbers, painted from the terminal's palette
  kCube,      // as the nearest entries of the 256-colour cube and grey ramp
  kDirect,    // as their own red, green and blue (SGR 38;2 and 48;2)
};

// A terminfo string with one or two numbers to fill in (cup, setaf, rep ...),
// turned once into its text and the places where the numbers go, so that
// filling it in formats nothing; conditions on a number (setaf's choice of
// SGR form by the colour) choose between such texts. A string whose numbers
// are not simply shown (arithmetic beyond adding a constant, widths,
// variables) is formatted by tiparm once for each set of numbers and kept.
// Either way the bytes are tiparm's, without padding.
//
//   ParamString cup("\x1b[%i%p1%d;%p2%dH", 2);
//   cup.append(out, 4, 9);   // "\x1b[5;10H"
//   cup.length(4, 9);        // 7
class ParamString {
 public:
  ParamString() = default;
  ParamString(std::nullptr_t) {}  // NOLINT: "not offered", as for a function
  // `format` without padding; `parameters` 1 or 2.
  ParamString(std::string format, int parameters);

  explicit operator bool() const { return !format_.empty(); }
  // Filled in without tiparm.
  bool compiled() const;
  void append(std::string& out, int first, int second = 0) const;
  size_t length(int first, int second = 0) const;
  std::string operator()(int first, int second = 0) const;
  // rep: `glyph`'s bytes where the string shows its first number as a
  // character (%c), the second the count.
  std::string operator()(const std::string& glyph, int count) const;

 private:
  // A number, or a parameter plus a constant, as the string computes it.
  struct Value {
    int8_t parameter;  // 0 or 1, or -1: a constant
    int32_t number;    // the constant, or what is added to the parameter
  };
  // A run of literal text, then a number filled in (or none), then where the
  // string goes on: the next piece, or `next` (always, or unless the
  // condition holds: a compared to b by '<', '>' or '=', or a alone not 0).
  struct Piece {
    uint32_t textBegin;  // the literal text is text_[textBegin, textEnd)
    uint32_t textEnd;
    int8_t parameter;  // 0 or 1, or -1: no number after the text
    bool character;    // %c rather than %d
    int32_t offset;    // added to the number (%i, %{n}%+)
    char jump;         // 0: on to the next piece; 'j': to next; 'u': unless
    char compare;      // '<', '>', '=', or 0: a alone
    uint16_t next;
    Value a, b;
  };
  template <bool kKinds, typename Out>
  uint64_t fill(int first, int second, Out& out) const;
  bool compile();
  bool checkedCompiled() const;
  bool vouched(uint64_t kind, int first, int second) const;
  const std::string* kept(int first, int second) const;
  const std::string& formatted(int first, int second) const;

  std::string format_;
  int parameters_ = 0;
  // Compiled, and whether that was checked against tiparm yet: the check
  // waits for the string's first use, so that start-up does not pay for
  // strings the first frames do not send. Where conditions choose the text
  // (conditional_), each kind of numbers (see fill) is checked at its first
  // use instead, and vouched_ holds those that were.
  mutable bool compiled_ = false;
  mutable bool checked_ = false;
  bool conditional_ = false;
  mutable std::vector<uint64_t> vouched_;
  // What a string with conditions gave the numbers below kKeptNumbers.
  static constexpr int kKeptNumbers = 256;
  struct Kept {
    std::string bytes;
    bool made = false;
  };
  mutable std::vector<Kept> kept_;
  std::string text_;
  std::vector<Piece> pieces_;
  // tiparm's answers by their numbers, where the string did not compile.
  mutable std::unordered_map<uint64_t, std::string> formattedBy_;
};

// What terminfo offers the renderer; an empty string or an empty
// ParamString means "not offered".
struct TerminalCaps {
  ParamString moveTo;                           // cup: row, column, 0-based
  ParamString setForeground;                    // setaf: an ANSI colour number
  ParamString setBackground;                    // setab
  std::string resetAttributes;                  // sgr0
  std::string bold, blink, reverse, underline;  // bold, blink, rev, smul
  std::string hideCursor, showCursor;           // civis, cnorm
  ParamString cursorStyle;         // Ss: a DECSCUSR style, may be empty
  std::string resetCursorStyle;    // Se
  std::string syncBegin, syncEnd;  // synchronized output, may be empty
  std::string clearToEnd;          // el, optional optimisation
  std::string clearToScreenEnd;    // ed, optional
  ParamString eraseChars;          // ech: a count, may be empty
  // rep: a character (a byte of the terminal's own encoding, or as glyph
  // bytes where its %c goes) and how many times in all it is shown from
  // the cursor on; may be empty.
  ParamString repeat;
  // ind and ri: the whole terminal's text a row up (from its bottom row) or
  // down (from its top row); may be empty.
  std::string scrollForward, scrollReverse;
  int colours = 0;  // 0 or < 8: no colours (monochrome attributes)
  bool utf8 = true;
  // am without xenl: writing the bottom-right cell scrolls the terminal, so
  // that one cell is never drawn.
  bool lastCellScrolls = false;
  // bce: el, ed and ech fill with the background in force rather than the
  // default one.
  bool backColourErase = false;
  // RGB or Tc (or colors of 2^24 and more): the terminal takes colours as
  // red, green and blue.
  bool directColour = false;
  // RGB or colors of 2^24 and more: setaf and setab take a colour as red,
  // green and blue (xterm-direct), not as a palette entry; Tc leaves them
  // as they are.
  bool coloursAreRgb = false;
  // Chosen at start-up (paletteFor); the renderer uses kCube only with 256
  // colours or more.
  Palette palette = Palette::kTerminal;
};

// The renderer's sequences from terminfo's strings, without the delays
// ("$<5>") meant for tputs: on a terminal emulator they are noise. `utf8`:
// the locale's character set is UTF-8.
TerminalCaps capsFrom(const TerminfoValues& values, bool utf8);

// A terminfo string without its padding specifications.
std::string withoutPadding(const char* text);

}  // namespace terminalHost
