#include "hosts/terminal/command_line.h"

#include <errno.h>

#include "machine/machine.h"  // the DOS errors

namespace terminalHost {
namespace {

// What runs where DOS would run its default interpreter (COMSPEC unset).
constexpr const char* kUnixShell = "/bin/sh";

}  // namespace

std::string unixProgram(const char* dosProgram) {
  std::string path = dosProgram;
  if (sharedHost::sameIgnoringCase(path.c_str(), kDefaultInterpreter)) {
    path = kUnixShell;
  }
  return path;
}

std::vector<std::string> commandArguments(
    const std::string& path, const uint8_t* tail,
    const sharedHost::CharacterWriter& write) {
  // The emulated PC hands the tail over as the core wrote it, up to a whole
  // length byte (dosExecTailLimit): every character of it reaches the shell.
  std::string line = sharedHost::tailToLocale(tail + 1, tail[0], write);
  std::vector<std::string> args = {path};
  if (line.size() >= 3 && line[0] == '/' &&
      (line[1] == 'C' || line[1] == 'c') && line[2] == ' ') {
    args.push_back("-c");
    args.push_back(line.substr(3));
  } else if (!line.empty()) {
    args.push_back(line);
  }
  return args;
}

uint8_t dosErrorOf(int error) {
  // Any other errno, such as EACCES, becomes access denied.
  return error == ENOENT || error == ENOTDIR ? kDosFileNotFound
                                             : kDosAccessDenied;
}

}  // namespace terminalHost
