// A stand-in for the command interpreter: it runs nothing, and writes the
// command line it was given, as UTF-8, to a file beside itself named as it
// is with ".log" after it, so that a case sees which program ran and with
// what.

#include <stdio.h>
#include <windows.h>

#include <string>

int main() {
  wchar_t self[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return 2;
  const std::wstring log = std::wstring(self, length) + L".log";
  const wchar_t* line = GetCommandLineW();
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, line, -1, nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<size_t>(size > 0 ? size : 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, line, -1, text.data(), size, nullptr,
                      nullptr);
  FILE* out = _wfopen(log.c_str(), L"wb");
  if (out == nullptr) return 2;
  fputs(text.c_str(), out);
  fclose(out);
  return 0;
}
