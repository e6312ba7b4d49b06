// tarvo: runs a command at a chosen time of day, on a PC whose screen is
// the user's terminal.

#include "app/tarvo.h"
#include "hosts/terminal/start.h"
#include "machine/emulated/emulated_machine.h"
#include "programs/tarvo/arguments.h"

namespace {

// The help check in windows_e2e looks for "Usage: tarvo" at the start of the first line, so keep
// that opening.
const char kUsage[] =
    "Usage: tarvo [/43] [--palette=terminal]\n"
    "Runs a command line at a chosen time of day.\n"
    "\n"
    "Enter the start time as HH:MM:SS and the command line when asked; at\n"
    "that time the command runs through COMSPEC (or /bin/sh). Esc while\n"
    "waiting ends the program without running anything.\n"
    "\n"
    "  /43            use 43 rows when the terminal has at least 43 and\n"
    "                 shows colours\n"
    "  --palette=terminal\n"
    "                 draw the colours from the terminal's own palette (its\n"
    "                 theme) instead of the PC's colour values\n"
    "  -h, --help     show this help and exit\n"
    "  --version      show the version and exit\n"
    "\n"
    "Needs a terminal of at least 80 columns and 24 rows. NO_COLOR set makes\n"
    "the screen monochrome.\n";

}  // namespace

int main(int argc, char** argv) {
  // With true, "/43 --palette=terminal" gives the tail "/43" and sets keepPalette; with false the
  // option would join the tail. windowsHelp stays false, so "/?" goes into the tail.
  const Arguments arguments = parseArguments(argc, argv, true);
  // Answered before terminalStart, so a refused terminal cannot keep the help or version from
  // printing.
  if (answeredHelpOrVersion(arguments, kUsage)) return 0;
  TerminalOptions options;
  options.keepPalette = arguments.keepPalette;
  if (!terminalStart(arguments.tail.c_str(), options)) return 1;
  pcPowerOn();
  // If this returns, main ends with status 0, as it has no return of its own here.
  tarvoStart();
}
