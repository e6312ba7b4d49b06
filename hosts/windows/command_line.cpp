#include "hosts/windows/command_line.h"

#include <algorithm>

#include "hosts/shared/command_line.h"
#include "hosts/shared/cp437.h"
#include "hosts/windows/cells.h"
#include "machine/machine.h"  // kMaxTail, the DOS errors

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

bool commandLineFor(const char* dosProgram, const uint8_t* tail,
                    std::wstring& line) {
  std::wstring program;
  if (sharedHost::sameIgnoringCase(dosProgram, kDefaultInterpreter)) {
    program = L"cmd.exe";
  } else {
    const auto* bytes = reinterpret_cast<const uint8_t*>(dosProgram);
    size_t length = 0;
    while (bytes[length] != 0) ++length;
    program = cp437TextToUtf16(bytes, length);
  }
  line = L"\"" + program + L"\"";
  const size_t length = std::min<size_t>(tail[0], kMaxTail);
  if (length > 0) line += L" " + cp437TextToUtf16(tail + 1, length);
  return line.size() <= kMaxCommandLine;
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
    if (entry[0] != L'=') entries.push_back(utf16ToCp437(entry, length));
    entry += length + 1;
  }
  return entries;
}

}  // namespace windowsHost
