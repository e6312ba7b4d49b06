// Terminals for the terminal layer's tests, fuzz targets and benchmarks,
// each an entry of the one capability table (hosts/terminal/capabilities.h)
// turned into the renderer's TerminalCaps by capsFrom, as the program turns
// a real terminal's:
//
//   TerminalCaps fake = capsFrom(taggedTerminfo(), true);  // "\e<cup3,4>"
//   TerminfoValues xterm;
//   if (readTerminfoEntry("xterm-256color", xterm)) ... capsFrom(xterm, true)
#pragma once

#include "hosts/terminal/capabilities.h"

namespace terminalHost {

// Every string capability of the table as Esc and a readable tag: its
// terminfo name, then its parameters separated by commas ("\e<cup3,4>",
// "\e<setaf7>", "\e<sgr0>", "\e<Sync1>"), except rep, which shows its
// character and then the tag with the count ("x\e<rep5>": x five times).
// No numbers, no flags, no keys.
TerminfoValues taggedTerminfo();

// A named entry of the system's terminfo database, read through the table;
// false when the system has no such entry. No entry stays loaded.
bool readTerminfoEntry(const char* name, TerminfoValues& values);

// An xterm-like terminal written out by hand (256 colours, am and xenl,
// bce, el, cursor styles, no synchronized output), for a machine without a
// terminfo database.
TerminfoValues xtermLikeTerminfo();

// The same with xterm-direct's colours: 2^24 of them and the RGB flag, and
// setaf and setab that take 0–7 as the palette's and anything else as red,
// green and blue.
TerminfoValues xtermDirectLikeTerminfo();

}  // namespace terminalHost
