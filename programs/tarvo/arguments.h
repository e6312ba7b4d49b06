// What the programs' command lines ask for, on Linux and Windows alike:
// help, the version, the options a platform knows, and the rest as the
// DOS command tail the core reads (its "/43").
#pragma once

#include <stdio.h>
#include <string.h>

#include <string>

#include "machine/machine.h"  // kMaxTail

struct Arguments {
  bool help = false;
  bool version = false;
  bool keepPalette = false;  // --palette=terminal, where it is known
  std::string tail;
};

// `paletteOption`: --palette=terminal is an option (the terminal's), not
// a part of the tail. `windowsHelp`: "/?" and "-?" ask for the help too, as
// every Windows program takes them.
inline Arguments parseArguments(int argc, char** argv, bool paletteOption,
                                bool windowsHelp = false) {
  Arguments arguments;
  for (int i = 1; i < argc; ++i) {
    const bool windowsAsks = windowsHelp && (strcmp(argv[i], "/?") == 0 ||
                                             strcmp(argv[i], "-?") == 0);
    if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0 ||
        windowsAsks) {
      arguments.help = true;
      return arguments;
    }
    if (strcmp(argv[i], "--version") == 0) {
      arguments.version = true;
      return arguments;
    }
    if (paletteOption && strcmp(argv[i], "--palette=terminal") == 0) {
      arguments.keepPalette = true;
      continue;
    }
    if (!arguments.tail.empty()) arguments.tail += ' ';
    arguments.tail += argv[i];
  }
  // Longer than DOS allows: cut, as COMMAND.COM would.
  if (arguments.tail.size() > kMaxTail) arguments.tail.resize(kMaxTail);
  return arguments;
}

// Prints the help (`usage`) or the version when the command line asks for
// one; true when it did, and the program ends there.
inline bool answeredHelpOrVersion(const Arguments& arguments,
                                  const char* usage) {
  if (arguments.help) {
    fputs(usage, stdout);
    return true;
  }
  if (arguments.version) {
    puts("tarvo " TARVO_VERSION);
    return true;
  }
  return false;
}
