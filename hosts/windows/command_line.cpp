#include "hosts/windows/command_line.h"

#include <algorithm>

#include "hosts/shared/command_line.h"
#include "hosts/shared/cp437.h"
#include "hosts/windows/cells.h"
#include "machine/machine.h"  // kDefaultInterpreter, the DOS errors

namespace windowsHost {

std::wstring cp437TextToUtf16(const uint8_t* chars, size_t length) {
  std::wstring out;
  for (size_t i = 0; i < length; ++i) {
    const uint8_t ch = chars[i];
    if (ch == 0) continue;
    out += ch < 0x80 ? static_cast<wchar_t>(ch) : cp437ToUtf16(ch);
  }
  return out;
}

std::string utf16ToCp437(const wchar_t* text, size_t length) {
  std::string out;
  for (size_t i = 0; i < length; ++i) {
    const int code = sharedHost::unicodeToCp437(static_cast<char32_t>(text[i]));
    out += code <= 0 ? '?' : static_cast<char>(code);
  }
  return out;
}

bool isFullPath(const std::wstring& path) {
  const auto separator = [](wchar_t ch) { return ch == L'\\' || ch == L'/'; };
  if (path.size() >= 3 && path[1] == L':' && separator(path[2])) {
    const wchar_t drive = path[0];
    return (drive >= L'A' && drive <= L'Z') || (drive >= L'a' && drive <= L'z');
  }
  return path.size() >= 3 && separator(path[0]) && separator(path[1]);
}

bool commandLineFor(const char* dosProgram, const uint8_t* tail,
                    const std::wstring& systemFolder, CommandLine& command) {
  if (sharedHost::sameIgnoringCase(dosProgram, kDefaultInterpreter)) {
    command.program = systemFolder + L"\\cmd.exe";
  } else {
    const auto* bytes = reinterpret_cast<const uint8_t*>(dosProgram);
    size_t length = 0;
    while (bytes[length] != 0) ++length;
    command.program = cp437TextToUtf16(bytes, length);
  }
  // A name without its folder would be looked for in the current one,
  // where anyone may have put a cmd.exe.
  if (!isFullPath(command.program)) return false;
  command.line = L"\"" + command.program + L"\"";
  // Every character the tail's length byte counts: the core hands "/C "
  // and the whole line.
  if (tail[0] > 0) command.line += L" " + cp437TextToUtf16(tail + 1, tail[0]);
  return command.line.size() <= kMaxCommandLine;
}

uint8_t dosErrorOfWin32(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
      return kDosFileNotFound;
    case ERROR_PATH_NOT_FOUND:
      return kDosPathNotFound;
    case ERROR_NOT_ENOUGH_MEMORY:
      return kDosNotEnoughMemory;
    default:
      return kDosAccessDenied;
  }
}

std::vector<std::string> dosEnvironment(const wchar_t* block) {
  std::vector<std::string> entries;
  if (block == nullptr) return entries;
  for (const wchar_t* entry = block; *entry != 0;) {
    size_t length = 0;
    while (entry[length] != 0) ++length;
    if (entry[0] != L'=') {
      std::string setting = utf16ToCp437(entry, length);
      // Names as DOS keeps them, in capitals: Windows' are the same
      // whatever their case ("ComSpec" is COMSPEC), and the first of
      // two that differ only in case is the one that counts.
      const size_t name = std::min(setting.find('='), setting.size());
      for (size_t i = 0; i < name; ++i) {
        if (setting[i] >= 'a' && setting[i] <= 'z') {
          setting[i] = static_cast<char>(setting[i] - 32);
        }
      }
      const bool known = std::any_of(
          entries.begin(), entries.end(), [&](const std::string& kept) {
            return kept.compare(0, name + 1, setting, 0, name + 1) == 0;
          });
      if (!known) entries.push_back(setting);
    }
    entry += length + 1;
  }
  return entries;
}

}  // namespace windowsHost
