/*
 * Fills TerminfoValues in three ways: by walking the rows of the capability table, by loading an
 * entry through the curses library, and by setting strings, numbers and flags by hand. The strings
 * stay in terminfo's own parameter language, so numbers go in only when a capability is used. The
 * direct-colour terminal starts from the xterm-like one and replaces only what concerns colour.
 */
#include "hosts/terminal/test_support/terminal_caps_fixture.h"

#include <string>

// terminfo comes last: its capability macros would clash with names above.
#include <curses.h>
#include <term.h>

namespace terminalHost {

TerminfoValues taggedTerminfo() {
  TerminfoValues values;
  for (int row = 0; row < kFirstKeyRow; ++row) {
    const Capability& entry = kCapabilities[row];
    if (entry.type != CapType::kString) continue;
    std::string tag = std::string("\x1b<") + entry.name;
    // For cup, with two parameters, this builds "\e<cup%p1%d,%p2%d>". Without %i the numbers show
    // just as the caller passed them, counted from 0.
    for (int parameter = 1; parameter <= entry.parameters; ++parameter) {
      if (parameter > 1) tag += ',';
      tag += "%p" + std::to_string(parameter) + "%d";
    }
    values.setAt(row, tag + ">");
  }
  // rep shows its character itself, as terminals' entries do, then a tag
  // with how many times in all ("x\e<rep5>").
  values.set(Cap::kRepeat, "%p1%c\x1b<rep%p2%d>");
  return values;
}

bool readTerminfoEntry(const char* name, TerminfoValues& values) {
  int error = 0;
  // With an error pointer setupterm returns on failure instead of ending the process; 1 there
  // means the entry was found. On failure `values` keeps what it held.
  if (setupterm(name, -1, &error) != OK || error != 1) return false;
  values = readTerminfo();
  del_curterm(cur_term);
  return true;
}

TerminfoValues xtermLikeTerminfo() {
  TerminfoValues values;
  values.set(Cap::kMoveTo, "\x1b[%i%p1%d;%p2%dH");
  // 0-7 as 30-37, 8-15 as the bright 90-97, the rest from the 256.
  values.set(
      Cap::kSetForeground,
      "\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m");
  // Colour 12 gives 12 - 8 = 4 after "10", so "\e[104m"; 200 gives "\e[48;5;200m".
  values.set(
      Cap::kSetBackground,
      "\x1b[%?%p1%{8}%<%t4%p1%d%e%p1%{16}%<%t10%p1%{8}%-%d%e48;5;%p1%d%;m");
  values.set(Cap::kResetAttributes, "\x1b[m");
  values.set(Cap::kBold, "\x1b[1m");
  values.set(Cap::kBlink, "\x1b[5m");
  values.set(Cap::kReverse, "\x1b[7m");
  values.set(Cap::kUnderline, "\x1b[4m");
  values.set(Cap::kHideCursor, "\x1b[?25l");
  values.set(Cap::kShowCursor, "\x1b[?25h");
  values.set(Cap::kCursorStyle, "\x1b[%p1%d q");
  values.set(Cap::kResetCursorStyle, "\x1b[0 q");
  values.set(Cap::kClearToEnd, "\x1b[K");
  values.set(Cap::kScrollForward, "\n");
  values.set(Cap::kScrollReverse, "\x1bM");
  values.set(Cap::kColours, 256);
  values.set(Cap::kAutoMargin, 1);
  values.set(Cap::kEatNewline, 1);
  values.set(Cap::kBackColourErase, 1);
  return values;
}

TerminfoValues xtermDirectLikeTerminfo() {
  TerminfoValues values = xtermLikeTerminfo();
  // 0x123456 splits into 18, 52 and 86: "\e[38:2::18:52:86m".
  values.set(Cap::kSetForeground,
             "\x1b[%?%p1%{8}%<%t3%p1%d%e38:2::%p1%{65536}%/%d:%p1%{256}%/"
             "%{255}%&%d:%p1%{255}%&%d%;m");
  values.set(Cap::kSetBackground,
             "\x1b[%?%p1%{8}%<%t4%p1%d%e48:2::%p1%{65536}%/%d:%p1%{256}%/"
             "%{255}%&%d:%p1%{255}%&%d%;m");
  values.set(Cap::kColours, 1 << 24);
  values.set(Cap::kDirectColour, 1);
  return values;
}

}  // namespace terminalHost
