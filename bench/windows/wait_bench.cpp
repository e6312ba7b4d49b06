// The Windows program's wait, beside programs that wait as little as a
// console program can: each in a pseudo console of its own, all at once,
// so that bench/wine_wait_bench.sh can read their processor time and
// wake-ups from Linux while they wait.
//
//   tarvo_wine_wait_bench SECONDS NAME=TARVO.EXE...
//
// Each TARVO.EXE is copied to NAME.exe in a folder of the bench's own (so
// that its process is told apart by name) and taken to its wait with a
// start time an hour ahead; then two baselines start, each copied the same
// way: "sleeper", which waits on its console input with no timeout, and
// "ticker", which waits on it 18.2 times a second, as the PC's timer
// ticks. Each is announced when it waits ("ready NAME"), "measuring" when
// all are; SECONDS and a margin later they are ended.

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include <string>
#include <vector>

#include "programs/tarvo/windows_e2e/pseudo_console.h"

namespace {

using pseudoConsole::utf8Of;
using pseudoConsole::wideOf;

constexpr DWORD kPollMs = 50;
constexpr DWORD kStepTimeoutMs = 30000;
// The PC's timer: 1,193,182 / 65,536 ticks a second.
constexpr double kTickMs = 65536.0 * 1000.0 / 1193182.0;

void say(const char* format, ...) {
  va_list args;
  va_start(args, format);
  vprintf(format, args);
  va_end(args);
  fputc('\n', stdout);
  fflush(stdout);
}

// --- Inside a pseudo console
// --------------------------------------------------

HANDLE openConsole(const wchar_t* name) {
  return CreateFileW(name, GENERIC_READ | GENERIC_WRITE,
                     FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                     0, nullptr);
}

// Waiting as little as can be: on the console's input, which nothing types.
int sleeper() {
  const HANDLE input = openConsole(L"CONIN$");
  WaitForSingleObject(input, INFINITE);
  return 0;
}

// Waking at every tick of the PC's timer, each wait on the console's input
// up to the next tick's time.
int ticker() {
  const HANDLE input = openConsole(L"CONIN$");
  const ULONGLONG start = GetTickCount64();
  for (unsigned long tick = 1;; ++tick) {
    const ULONGLONG due = start + static_cast<ULONGLONG>(tick * kTickMs);
    const ULONGLONG now = GetTickCount64();
    if (WaitForSingleObject(input, due > now ? static_cast<DWORD>(due - now)
                                             : 0) == WAIT_OBJECT_0) {
      return 0;
    }
  }
}

// Row `row` of the window shown now, as UTF-8.
std::string row(int row) {
  const HANDLE shown = openConsole(L"CONOUT$");
  CONSOLE_SCREEN_BUFFER_INFO info = {};
  GetConsoleScreenBufferInfo(shown, &info);
  CHAR_INFO cells[80];
  SMALL_RECT area = {0, static_cast<SHORT>(info.srWindow.Top + row), 79,
                     static_cast<SHORT>(info.srWindow.Top + row)};
  ReadConsoleOutputW(shown, cells, {80, 1}, {0, 0}, &area);
  CloseHandle(shown);
  std::wstring text;
  for (const CHAR_INFO& cell : cells) text += cell.Char.UnicodeChar;
  return utf8Of(text);
}

bool waitFor(const std::string& text, int onRow) {
  const ULONGLONG deadline = GetTickCount64() + kStepTimeoutMs;
  while (row(onRow).find(text) == std::string::npos) {
    if (GetTickCount64() >= deadline) return false;
    Sleep(kPollMs);
  }
  return true;
}

void type(HANDLE input, const std::wstring& text) {
  for (const wchar_t ch : text) {
    const SHORT scan = VkKeyScanW(ch);
    const WORD virtualKey = scan == -1 ? 0 : static_cast<WORD>(scan & 0xFF);
    INPUT_RECORD records[2] = {};
    for (int i = 0; i < 2; ++i) {
      records[i].EventType = KEY_EVENT;
      KEY_EVENT_RECORD& key = records[i].Event.KeyEvent;
      key.bKeyDown = i == 0;
      key.wRepeatCount = 1;
      key.wVirtualKeyCode = virtualKey;
      key.wVirtualScanCode =
          static_cast<WORD>(MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC));
      key.uChar.UnicodeChar = ch;
    }
    DWORD written = 0;
    WriteConsoleInputW(input, records, 2, &written);
  }
}

// The local time an hour from now as HH:MM:SS.
std::wstring anHourAhead() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  wchar_t text[16];
  swprintf(text, 16, L"%02u:%02u:%02u", (now.wHour + 1) % 24, now.wMinute,
           now.wSecond);
  return text;
}

// Starts tarvo.exe on this console and takes it to its wait: the banner,
// a start time an hour ahead, a command, the clock line. Writes its
// process id to `report`; 0 when it waits.
int drive(const wchar_t* tarvo, const wchar_t* report) {
  const HANDLE input = openConsole(L"CONIN$");
  std::wstring line = L"\"" + std::wstring(tarvo) + L"\"";
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &process)) {
    return 2;
  }
  const ULONGLONG deadline = GetTickCount64() + kStepTimeoutMs;
  while (row(0).find("╗") == std::string::npos) {
    if (GetTickCount64() >= deadline) return 3;
    Sleep(kPollMs);
  }
  type(input, L" ");
  if (!waitFor("Using The HH:MM:SS Time Format: ", 8)) return 4;
  type(input, anHourAhead() + L"\r");
  if (!waitFor("COMMAND: ", 14)) return 5;
  type(input, L"echo never\r");
  if (!waitFor(" Computer's Current Time Now: ", 11)) return 6;
  FILE* out = _wfopen(report, L"w");
  if (out == nullptr) return 7;
  fprintf(out, "%lu\n", process.dwProcessId);
  fclose(out);
  return 0;
}

// --- Outside: the pseudo consoles
// ---------------------------------------------

struct Subject {
  std::string name;
  HPCON console = nullptr;
  HANDLE process = nullptr;  // what is measured
};

// `line` started in a new pseudo console of 80 x 25; its process, or none.
HANDLE startInConsole(const std::wstring& line, const std::wstring& folder,
                      HPCON& pseudo) {
  PROCESS_INFORMATION process = {};
  if (!pseudoConsole::startInPseudoConsole(line, folder, {80, 25}, pseudo,
                                           process)) {
    return nullptr;
  }
  CloseHandle(process.hThread);
  return process.hProcess;
}

int measure(const wchar_t* self, int seconds,
            const std::vector<std::wstring>& tarvos) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring folder = std::wstring(temp) + L"tarvo-wait-bench-" +
                              std::to_wstring(GetCurrentProcessId());
  CreateDirectoryW(folder.c_str(), nullptr);
  std::vector<Subject> subjects;
  int status = 0;
  for (const std::wstring& entry : tarvos) {
    const size_t equals = entry.find(L'=');
    const std::wstring name = entry.substr(0, equals);
    const std::wstring copy = folder + L"\\" + name + L".exe";
    const std::wstring report = folder + L"\\" + name + L".pid";
    Subject subject;
    subject.name = utf8Of(name);
    if (equals == std::wstring::npos ||
        !CopyFileW(entry.substr(equals + 1).c_str(), copy.c_str(), FALSE)) {
      say("FAIL: %s: no such program", utf8Of(entry).c_str());
      status = 1;
      break;
    }
    const HANDLE driver =
        startInConsole(L"\"" + std::wstring(self) + L"\" --drive \"" + copy +
                           L"\" \"" + report + L"\"",
                       folder, subject.console);
    DWORD driven = 1;
    if (driver == nullptr ||
        WaitForSingleObject(driver, 4 * kStepTimeoutMs) != WAIT_OBJECT_0 ||
        !GetExitCodeProcess(driver, &driven) || driven != 0) {
      say("FAIL: %s did not reach its wait (step %lu)", subject.name.c_str(),
          driven);
      status = 1;
    }
    FILE* in = _wfopen(report.c_str(), L"r");
    unsigned long pid = 0;
    if (in != nullptr) {
      if (fscanf(in, "%lu", &pid) != 1) pid = 0;
      fclose(in);
    }
    subject.process = OpenProcess(PROCESS_TERMINATE, FALSE, pid);
    subjects.push_back(subject);
    if (status != 0) break;
    say("ready %s", subject.name.c_str());
  }
  for (const wchar_t* baseline : {L"sleeper", L"ticker"}) {
    if (status != 0) break;
    const std::wstring copy = folder + L"\\" + baseline + L".exe";
    CopyFileW(self, copy.c_str(), FALSE);
    Subject subject;
    subject.name = utf8Of(baseline);
    subject.process = startInConsole(L"\"" + copy + L"\" --" + baseline, folder,
                                     subject.console);
    subjects.push_back(subject);
    if (subject.process == nullptr) {
      say("FAIL: %s does not start", subject.name.c_str());
      status = 1;
      break;
    }
    Sleep(2000);  // started and waiting
    say("ready %s", subject.name.c_str());
  }
  if (status == 0) {
    say("measuring");
    Sleep(static_cast<DWORD>(seconds + 10) * 1000);
  }
  for (const Subject& subject : subjects) {
    if (subject.process != nullptr) TerminateProcess(subject.process, 0);
    if (subject.console != nullptr) ClosePseudoConsole(subject.console);
  }
  Sleep(500);
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      DeleteFileW((folder + L"\\" + found.cFileName).c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  RemoveDirectoryW(folder.c_str());
  say("ended");
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  int wargc = 0;
  wchar_t** wargv = CommandLineToArgvW(GetCommandLineW(), &wargc);
  if (wargc == 2 && wcscmp(wargv[1], L"--sleeper") == 0) return sleeper();
  if (wargc == 2 && wcscmp(wargv[1], L"--ticker") == 0) return ticker();
  if (wargc == 4 && wcscmp(wargv[1], L"--drive") == 0) {
    return drive(wargv[2], wargv[3]);
  }
  const int seconds = argc >= 3 ? atoi(argv[1]) : 0;
  if (seconds <= 0) {
    fputs("usage: tarvo_wine_wait_bench SECONDS NAME=TARVO.EXE...\n", stderr);
    return 2;
  }
  std::vector<std::wstring> tarvos;
  for (int i = 2; i < argc; ++i) tarvos.push_back(wideOf(argv[i]));
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  return measure(self, seconds, tarvos);
}
