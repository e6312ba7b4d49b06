// What the Windows end-to-end driver and the wine wait benchmark share: a
// program started in a pseudo console of its own, the console's output
// drained, and text between UTF-16 and UTF-8.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// The pseudo console, which mingw-w64's headers of Debian 12 lack.
typedef void* HPCON;
extern "C" HRESULT WINAPI CreatePseudoConsole(COORD size, HANDLE input,
                                              HANDLE output, DWORD flags,
                                              HPCON* console);
extern "C" void WINAPI ClosePseudoConsole(HPCON console);
#ifndef PROC_THREAD_ATTRIBUTE_PSEUDOCONSOLE
#define PROC_THREAD_ATTRIBUTE_PSEUDOCONSOLE 0x00020016
#endif

namespace pseudoConsole {

inline std::string utf8Of(const std::wstring& text) {
  if (text.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(),
                                       static_cast<int>(text.size()), nullptr,
                                       0, nullptr, nullptr);
  std::string out(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                      out.data(), size, nullptr, nullptr);
  return out;
}

inline std::wstring wideOf(const std::string& text) {
  if (text.empty()) return {};
  const int size = MultiByteToWideChar(
      CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                      out.data(), size);
  return out;
}

// Reads a pseudo console's output, which nobody looks at, so that it never
// blocks.
inline DWORD WINAPI drain(LPVOID pipe) {
  char buffer[4096];
  DWORD count = 0;
  while (ReadFile(static_cast<HANDLE>(pipe), buffer, sizeof buffer, &count,
                  nullptr) &&
         count > 0) {
  }
  return 0;
}

// Starts `line` in `folder`, in a new pseudo console of `size` whose output
// is drained. False, with `pseudo` null where no console was made, when
// either step fails.
inline bool startInPseudoConsole(std::wstring line, const std::wstring& folder,
                                 COORD size, HPCON& pseudo,
                                 PROCESS_INFORMATION& process) {
  HANDLE inputRead = nullptr, inputWrite = nullptr;
  HANDLE outputRead = nullptr, outputWrite = nullptr;
  CreatePipe(&inputRead, &inputWrite, nullptr, 0);
  CreatePipe(&outputRead, &outputWrite, nullptr, 0);
  pseudo = nullptr;
  if (FAILED(CreatePseudoConsole(size, inputRead, outputWrite, 0, &pseudo))) {
    pseudo = nullptr;
    return false;
  }
  CreateThread(nullptr, 0, drain, outputRead, 0, nullptr);
  SIZE_T listSize = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &listSize);
  std::vector<char> list(listSize);
  auto* attributes =
      reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list.data());
  InitializeProcThreadAttributeList(attributes, 1, 0, &listSize);
  UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_PSEUDOCONSOLE,
                            pseudo, sizeof pseudo, nullptr, nullptr);
  STARTUPINFOEXW startup = {};
  startup.StartupInfo.cb = sizeof startup;
  startup.lpAttributeList = attributes;
  process = {};
  return CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE,
                        EXTENDED_STARTUPINFO_PRESENT, nullptr, folder.c_str(),
                        &startup.StartupInfo, &process) != 0;
}

}  // namespace pseudoConsole
