// The end-to-end cases of tarvo.exe: the Windows counterpart of the tmux
// tests. The driver makes a pseudo console (no window, no display), starts
// itself in it, and from there starts tarvo.exe on the same console: it
// types with WriteConsoleInputW and reads the screen, characters and
// attributes, with ReadConsoleOutputW.
//
//   tarvo_windows_e2e TARVO.EXE CASE
//
// Prints what it checked and "N passed, N failed"; exits 0 when the case
// passed, 77 when the console cannot run it (wine sends no Ctrl+Break).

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

// How long a case may run in all, and the default wait for a text.
constexpr DWORD kCaseTimeoutMs = 120000;
constexpr DWORD kTextTimeoutMs = 15000;
constexpr DWORD kPollMs = 50;
// Seconds from typing the start time to the wait loop (about 10 s of
// pauses and animations), with a margin for a loaded machine.
constexpr int kEventOffset = 18;
// The exit status of a case the console cannot run (ctest's
// SKIP_RETURN_CODE).
constexpr int kSkipped = 77;

constexpr WORD kBrightWhiteOnBlue = 0x1F;
constexpr WORD kBrightWhiteOnGrey = 0x7F;
constexpr WORD kBrightWhiteOnRed = 0x4F;

FILE* logFile = stdout;

const ULONGLONG startedAt = GetTickCount64();

void say(const char* format, ...) {
  fprintf(logFile, "%6.2f ",
          static_cast<double>(GetTickCount64() - startedAt) / 1000);
  va_list args;
  va_start(args, format);
  vfprintf(logFile, format, args);
  va_end(args);
  fputc('\n', logFile);
  fflush(logFile);
}

// The local time `offset` seconds from now as HH:MM:SS.
std::string clockAt(int offset) {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  ULARGE_INTEGER value = {{now.dwLowDateTime, now.dwHighDateTime}};
  value.QuadPart += static_cast<ULONGLONG>(offset) * 10000000ULL;
  FILETIME then = {value.LowPart, value.HighPart};
  FILETIME local;
  FileTimeToLocalFileTime(&then, &local);
  SYSTEMTIME time;
  FileTimeToSystemTime(&local, &time);
  char text[16];
  snprintf(text, sizeof text, "%02u:%02u:%02u", time.wHour, time.wMinute,
           time.wSecond);
  return text;
}

int secondsOfDay(const std::string& clock) {
  return atoi(clock.substr(0, 2).c_str()) * 3600 +
         atoi(clock.substr(3, 2).c_str()) * 60 +
         atoi(clock.substr(6, 2).c_str());
}

// --- The console, seen from inside ------------------------------------------

bool sameCell(const CHAR_INFO& a, const CHAR_INFO& b) {
  return a.Char.UnicodeChar == b.Char.UnicodeChar &&
         a.Attributes == b.Attributes;
}

// What the program must leave as it found it.
struct ConsoleState {
  DWORD inputMode = 0;
  DWORD outputMode = 0;
  CONSOLE_CURSOR_INFO cursor = {};
  COORD bufferSize = {};
  SMALL_RECT window = {};
};

// The screen buffer the console shows now, the program's own while it
// runs: CONOUT$ opened anew names the active one.
struct Shown {
  HANDLE handle;
  Shown()
      : handle(CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr)) {}
  ~Shown() {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
  Shown(const Shown&) = delete;
  Shown& operator=(const Shown&) = delete;
};

// The user's buffer: its cells and cursor.
struct UserScreen {
  std::vector<CHAR_INFO> cells;
  COORD cursor = {};
};

struct Console {
  HANDLE input;
  // The user's buffer, the one active when the driver started: what the
  // program must leave as it found it.
  HANDLE user;

  Console()
      : input(CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, 0, nullptr)),
        user(CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr)) {}

  // The buffer shown now.
  ConsoleState state() const {
    const Shown shown;
    ConsoleState s;
    GetConsoleMode(input, &s.inputMode);
    GetConsoleMode(shown.handle, &s.outputMode);
    GetConsoleCursorInfo(shown.handle, &s.cursor);
    CONSOLE_SCREEN_BUFFER_INFO info = {};
    GetConsoleScreenBufferInfo(shown.handle, &info);
    s.bufferSize = info.dwSize;
    s.window = info.srWindow;
    return s;
  }

  // What the user had on the console before the program: a line in a
  // colour of its own at the top, the cursor on the line below, as after
  // a prompt.
  void writeUserLine() const {
    SetConsoleCursorPosition(user, {0, 0});
    SetConsoleTextAttribute(user, 0x1E);
    DWORD written = 0;
    const wchar_t line[] = L"C:\\Users\\tarvo> tarvo";
    WriteConsoleW(user, line, static_cast<DWORD>(wcslen(line)), &written,
                  nullptr);
    SetConsoleTextAttribute(user, 0x07);
    WriteConsoleW(user, L"\r\n", 2, &written, nullptr);
  }

  UserScreen userScreen() const {
    UserScreen screen;
    CONSOLE_SCREEN_BUFFER_INFO info = {};
    GetConsoleScreenBufferInfo(user, &info);
    const SHORT cols = info.dwSize.X;
    const SHORT rows = info.dwSize.Y;
    screen.cells.resize(static_cast<size_t>(cols * rows));
    SMALL_RECT area = {0, 0, static_cast<SHORT>(cols - 1),
                       static_cast<SHORT>(rows - 1)};
    ReadConsoleOutputW(user, screen.cells.data(), {cols, rows}, {0, 0}, &area);
    screen.cursor = info.dwCursorPosition;
    return screen;
  }

  int windowRows() const {
    const ConsoleState s = state();
    return s.window.Bottom - s.window.Top + 1;
  }

  std::vector<CHAR_INFO> cells(int row) const {
    std::vector<CHAR_INFO> cells(80);
    const SHORT top = state().window.Top;
    SMALL_RECT area = {0, static_cast<SHORT>(top + row), 79,
                       static_cast<SHORT>(top + row)};
    const Shown shown;
    ReadConsoleOutputW(shown.handle, cells.data(), {80, 1}, {0, 0}, &area);
    return cells;
  }

  // Row `row` (0-based) of the window, as UTF-8.
  std::string row(int row) const {
    std::wstring text;
    for (const CHAR_INFO& cell : cells(row)) text += cell.Char.UnicodeChar;
    return utf8Of(text);
  }

  std::string textAt(int row, int col, int length) const {
    std::wstring text;
    const std::vector<CHAR_INFO> all = cells(row);
    for (int c = col; c < col + length && c < 80; ++c) {
      text += all[static_cast<size_t>(c)].Char.UnicodeChar;
    }
    return utf8Of(text);
  }

  WORD attributeAt(int row, int col) const {
    return cells(row)[static_cast<size_t>(col)].Attributes & 0xFF;
  }

  bool shows(const std::string& text, int onRow) const {
    const int rows = windowRows();
    for (int r = 0; r < rows; ++r) {
      if (onRow >= 0 && r != onRow) continue;
      if (row(r).find(text) != std::string::npos) return true;
    }
    return false;
  }

  bool waitFor(const std::string& text, int onRow = -1,
               DWORD timeoutMs = kTextTimeoutMs) const {
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    while (!shows(text, onRow)) {
      if (GetTickCount64() >= deadline) return false;
      Sleep(kPollMs);
    }
    return true;
  }

  void dump() const {
    const int rows = windowRows();
    for (int r = 0; r < rows; ++r) say("  %2d|%s|", r, row(r).c_str());
  }

  // A key-down `repeat` times (a held key's one record), and its key-up.
  void key(WORD virtualKey, WORD scan, wchar_t ch, DWORD control = 0,
           WORD repeat = 1) const {
    INPUT_RECORD records[2] = {};
    for (int i = 0; i < 2; ++i) {
      records[i].EventType = KEY_EVENT;
      KEY_EVENT_RECORD& key = records[i].Event.KeyEvent;
      key.bKeyDown = i == 0;
      key.wRepeatCount = i == 0 ? repeat : 1;
      key.wVirtualKeyCode = virtualKey;
      key.wVirtualScanCode = scan;
      key.uChar.UnicodeChar = ch;
      key.dwControlKeyState = control;
    }
    DWORD written = 0;
    WriteConsoleInputW(input, records, 2, &written);
  }

  void type(const std::string& text) const {
    for (const wchar_t ch : wideOf(text)) {
      const SHORT scan = VkKeyScanW(ch);
      const WORD virtualKey = scan == -1 ? 0 : static_cast<WORD>(scan & 0xFF);
      const DWORD control =
          scan != -1 && (scan & 0x100) != 0 ? SHIFT_PRESSED : 0;
      key(virtualKey,
          static_cast<WORD>(MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC)), ch,
          control);
    }
  }
  void enter() const { key(VK_RETURN, 0x1C, L'\r'); }
  // Alt+Numpad as the console sends it: Alt down, the keypad's digits down
  // and up with Alt held, and the character on the Alt release.
  void altNumpad(const std::string& digits, wchar_t composed) const {
    std::vector<INPUT_RECORD> records;
    const auto add = [&](BOOL down, WORD virtualKey, WORD scan, wchar_t ch,
                         DWORD control) {
      INPUT_RECORD record = {};
      record.EventType = KEY_EVENT;
      KEY_EVENT_RECORD& key = record.Event.KeyEvent;
      key.bKeyDown = down;
      key.wRepeatCount = 1;
      key.wVirtualKeyCode = virtualKey;
      key.wVirtualScanCode = scan;
      key.uChar.UnicodeChar = ch;
      key.dwControlKeyState = control;
      records.push_back(record);
    };
    // The keypad's scan codes of 0 to 9.
    constexpr WORD kKeypadScan[] = {0x52, 0x4F, 0x50, 0x51, 0x4B,
                                    0x4C, 0x4D, 0x47, 0x48, 0x49};
    add(TRUE, VK_MENU, 0x38, 0, LEFT_ALT_PRESSED | NUMLOCK_ON);
    for (const char digit : digits) {
      const int d = digit - '0';
      const WORD vk = static_cast<WORD>(VK_NUMPAD0 + d);
      for (const BOOL down : {TRUE, FALSE}) {
        add(down, vk, kKeypadScan[d], 0, LEFT_ALT_PRESSED | NUMLOCK_ON);
      }
    }
    add(FALSE, VK_MENU, 0x38, composed, NUMLOCK_ON);
    DWORD written = 0;
    WriteConsoleInputW(input, records.data(),
                       static_cast<DWORD>(records.size()), &written);
  }
  // The console's record of a new window size (it repaints).
  void windowResized() const {
    INPUT_RECORD record = {};
    record.EventType = WINDOW_BUFFER_SIZE_EVENT;
    record.Event.WindowBufferSizeEvent.dwSize = state().bufferSize;
    DWORD written = 0;
    WriteConsoleInputW(input, &record, 1, &written);
  }
  // Draws over the window's top-left, as another program would.
  void scribble(int rows) const {
    std::vector<CHAR_INFO> cells(static_cast<size_t>(rows) * 80);
    for (CHAR_INFO& cell : cells) {
      cell.Char.UnicodeChar = L'#';
      cell.Attributes = 0x0C;
    }
    const SHORT top = state().window.Top;
    SMALL_RECT area = {0, top, 79, static_cast<SHORT>(top + rows - 1)};
    const Shown shown;
    WriteConsoleOutputW(shown.handle, cells.data(),
                        {80, static_cast<SHORT>(rows)}, {0, 0}, &area);
  }
  void escape() const { key(VK_ESCAPE, 0x01, 0x1B); }
  void space() const { key(VK_SPACE, 0x39, L' '); }
  void ctrlC() const { key('C', 0x2E, 3, LEFT_CTRL_PRESSED); }
};

// --- A case ------------------------------------------------------------------

struct Case {
  Console console;
  std::wstring tarvo;
  std::wstring folder;  // the case's own, the command's current folder
  PROCESS_INFORMATION process = {};
  ConsoleState before;
  UserScreen userBefore;
  bool userLineWritten = false;
  int passed = 0;
  int failed = 0;
  bool skipped = false;  // the console cannot do what the case needs

  bool check(bool ok, const char* what) {
    if (ok) {
      ++passed;
      say("ok: %s", what);
    } else {
      ++failed;
      say("FAIL: %s", what);
      console.dump();
    }
    return ok;
  }

  // The driver's environment with `setting` ("NAME=value") in it in
  // place of the name's, whatever its case; "NAME" alone takes it out.
  static std::wstring environmentWith(const std::wstring& setting) {
    const size_t equals = setting.find(L'=');
    const std::wstring name =
        (equals == std::wstring::npos ? setting : setting.substr(0, equals)) +
        L"=";
    std::wstring block;
    wchar_t* own = GetEnvironmentStringsW();
    for (const wchar_t* entry = own; *entry != 0; entry += wcslen(entry) + 1) {
      if (_wcsnicmp(entry, name.c_str(), name.size()) != 0) {
        block += entry;
        block += L'\0';
      }
    }
    FreeEnvironmentStringsW(own);
    if (equals != std::wstring::npos) block += setting + L'\0';
    return block + L'\0';
  }

  // Starts tarvo.exe with `arguments`, and with `setting` ("NAME=value",
  // or "NAME" for none) in its environment when given; its standard output
  // to `output` when given.
  bool start(const std::wstring& arguments = L"",
             const std::wstring& setting = L"", HANDLE output = nullptr) {
    if (!userLineWritten) console.writeUserLine();
    userLineWritten = true;
    before = console.state();
    userBefore = console.userScreen();
    std::wstring line = L"\"" + tarvo + L"\"";
    if (!arguments.empty()) line += L" " + arguments;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    if (output != nullptr) {
      startup.dwFlags = STARTF_USESTDHANDLES;
      startup.hStdInput = console.input;
      startup.hStdOutput = output;
      startup.hStdError = output;
    }
    std::wstring environment;
    if (!setting.empty()) environment = environmentWith(setting);
    return check(CreateProcessW(nullptr, line.data(), nullptr, nullptr,
                                output != nullptr, CREATE_UNICODE_ENVIRONMENT,
                                setting.empty() ? nullptr : environment.data(),
                                folder.c_str(), &startup, &process) != 0,
                 "tarvo.exe starts on the console");
  }

  // The interpreter's stand-in (beside the driver) copied to `name` in the
  // case's folder; its whole path.
  std::wstring plantStandIn(const std::wstring& name) {
    wchar_t self[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring standIn(self, length);
    standIn = standIn.substr(0, standIn.find_last_of(L"\\/") + 1) +
              L"tarvo_stand_in.exe";
    const std::wstring path = folder + L"\\" + name;
    check(CopyFileW(standIn.c_str(), path.c_str(), FALSE) != 0,
          "the interpreter's stand-in planted");
    return path;
  }

  // The command line a stand-in at `path` logged; false when it did not
  // run.
  static bool standInRan(const std::wstring& path, std::string& line) {
    FILE* log = _wfopen((path + L".log").c_str(), L"rb");
    if (log == nullptr) return false;
    char text[4096] = {};
    const size_t got = fread(text, 1, sizeof text - 1, log);
    fclose(log);
    line.assign(text, got);
    return true;
  }

  // The first line of the file `name` in the case's folder, with its line
  // end; empty when there is no such file.
  std::string firstLine(const std::wstring& name) const {
    FILE* file = _wfopen((folder + L"\\" + name).c_str(), L"r");
    if (file == nullptr) return "";
    char text[256] = {};
    const bool read = fgets(text, sizeof text, file) != nullptr;
    fclose(file);
    return read ? text : "";
  }

  // The exit status, or -1 when the program has not ended in time.
  int waitForExit(DWORD timeoutMs) {
    if (WaitForSingleObject(process.hProcess, timeoutMs) != WAIT_OBJECT_0) {
      TerminateProcess(process.hProcess, 99);
      return -1;
    }
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    return static_cast<int>(status);
  }

  bool running() const {
    return WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT;
  }

  // The user's buffer is the one shown, as found: every cell, character
  // and colour, and the cursor; with `printedAfter`, what the program or
  // its command printed at the end follows from the cursor as found, and
  // the rows above it are as found.
  void expectUserScreen(bool printedAfter) {
    // The buffer shown has the user's cells, and the user's line written
    // into it through the user's handle shows.
    bool shownIsUsers = true;
    const UserScreen users = console.userScreen();
    for (int row = 0; row < console.windowRows() && shownIsUsers; ++row) {
      const std::vector<CHAR_INFO> cells = console.cells(row);
      for (size_t col = 0; col < cells.size(); ++col) {
        shownIsUsers =
            shownIsUsers &&
            sameCell(cells[col],
                     users.cells[static_cast<size_t>(row) * 80 + col]);
      }
    }
    check(shownIsUsers, "the user's buffer shown again");
    CONSOLE_SCREEN_BUFFER_INFO user = {};
    GetConsoleScreenBufferInfo(console.user, &user);
    const UserScreen after = console.userScreen();
    const size_t cols = static_cast<size_t>(user.dwSize.X);
    const size_t kept = printedAfter
                            ? static_cast<size_t>(userBefore.cursor.Y) * cols
                            : userBefore.cells.size();
    bool same = after.cells.size() == userBefore.cells.size();
    for (size_t i = 0; same && i < kept; ++i) {
      same = sameCell(after.cells[i], userBefore.cells[i]);
    }
    check(same, printedAfter
                    ? "the user's lines above the cursor as found, colours too"
                    : "the user's buffer as found, every cell and colour");
    if (!printedAfter) {
      check(after.cursor.X == userBefore.cursor.X &&
                after.cursor.Y == userBefore.cursor.Y,
            "the user's cursor as found");
    }
  }

  // Row `row` of the user's buffer, as UTF-8.
  std::string userRow(int row) const {
    const UserScreen screen = console.userScreen();
    std::wstring text;
    for (size_t col = 0; col < 80; ++col) {
      text +=
          screen.cells[static_cast<size_t>(row) * 80 + col].Char.UnicodeChar;
    }
    return utf8Of(text);
  }

  void expectRestored(bool printedAfter = false) {
    expectUserScreen(printedAfter);
    const ConsoleState after = console.state();
    check(after.inputMode == before.inputMode &&
              after.outputMode == before.outputMode,
          "console modes as found");
    check(after.cursor.bVisible == before.cursor.bVisible &&
              after.cursor.dwSize == before.cursor.dwSize,
          "cursor size and visibility as found");
    check(after.bufferSize.X == before.bufferSize.X &&
              after.bufferSize.Y == before.bufferSize.Y,
          "buffer size as found");
  }

  // The banner's last explode frame is on the screen: only it reaches the
  // frame's right corner, column 73.
  bool bannerShown() {
    const ULONGLONG deadline = GetTickCount64() + kTextTimeoutMs;
    while (console.textAt(0, 72, 1) != "╗") {
      if (GetTickCount64() >= deadline) return false;
      Sleep(kPollMs);
    }
    return true;
  }

  bool toTimePrompt() {
    if (!check(bannerShown(), "the banner opens")) return false;
    console.space();
    return check(console.waitFor("Using The HH:MM:SS Time Format: ", 8),
                 "the time prompt");
  }

  bool enterEvent(const std::string& time, const std::string& command) {
    console.type(time);
    console.enter();
    if (!check(console.waitFor("COMMAND: ", 14), "the command prompt")) {
      return false;
    }
    console.type(command);
    console.enter();
    return true;
  }

  bool waitForWaiting() {
    return check(console.waitFor(" Computer's Current Time Now: ", 11, 25000),
                 "the wait loop's clock line");
  }
};

// The banner alone with its colours; Esc ends the program and the banner
// stays.
void bannerCase(Case& c) {
  if (!c.start() || !c.check(c.bannerShown(), "the banner opens")) return;
  const Console& con = c.console;
  c.check(con.textAt(0, 7, 1) == "╔" && con.textAt(5, 72, 1) == "╝",
          "banner frame corners");
  c.check(con.textAt(2, 8, 30) == "     Tarvo Timed Event Program",
          "banner text");
  c.check(con.attributeAt(0, 7) == kBrightWhiteOnBlue &&
              con.attributeAt(0, 9) == kBrightWhiteOnBlue &&
              con.attributeAt(5, 72) == kBrightWhiteOnBlue,
          "banner frame and title bright white on blue");
  c.check(con.attributeAt(1, 8) == kBrightWhiteOnGrey &&
              con.attributeAt(2, 13) == kBrightWhiteOnGrey,
          "banner text bright white on light grey");
  CONSOLE_CURSOR_INFO cursor = {};
  GetConsoleCursorInfo(Shown().handle, &cursor);
  c.check(!cursor.bVisible, "the cursor hidden under the banner");
  c.console.escape();
  c.check(c.waitForExit(5000) == 0, "Esc at the banner ends with status 0");
  c.check(!con.shows("Tarvo Active", -1),
          "the banner goes with the program's own screen");
  c.expectRestored();
}

// Both entries, the confirmation, the status lines with their blinking,
// then Esc in the wait: nothing is launched.
void entriesCase(Case& c) {
  if (!c.start() || !c.toTimePrompt()) return;
  const Console& con = c.console;
  c.check(
      con.textAt(2, 5, 1) == "╒" && con.attributeAt(2, 5) == kBrightWhiteOnRed,
      "the input window, bright white on red");
  {
    // The cursor shows in the entry, where the next character goes.
    CONSOLE_CURSOR_INFO cursor = {};
    GetConsoleCursorInfo(Shown().handle, &cursor);
    CONSOLE_SCREEN_BUFFER_INFO info = {};
    GetConsoleScreenBufferInfo(Shown().handle, &info);
    c.check(cursor.bVisible && info.dwCursorPosition.X == 40 &&
                info.dwCursorPosition.Y == info.srWindow.Top + 8,
            "the cursor shown in the time entry, row 9, column 41");
  }
  const std::string event = clockAt(120);
  if (!c.enterEvent(event, "echo never> never.txt")) return;
  c.check(con.textAt(8, 40, 8) == event, "the time entry echoed at column 41");
  const std::string expected =
      " Tarvo Will Execute: ECHO NEVER> NEVER.TXT  At: " + event;
  c.check(con.waitFor(expected, 17, 10000), "the confirmation");
  if (!c.waitForWaiting()) return;
  c.check(con.waitFor(" Tarvo Executing: ECHO NEVER> NEVER.TXT  At: " + event,
                      12, 2000),
          "the executing line");
  // The status lines blink: drawn by turns as text and as blanks, green
  // and red on black.
  bool shown = false, hidden = false;
  for (int look = 0; look < 40 && !(shown && hidden); ++look) {
    const std::string text = con.textAt(10, 1, 5);
    shown = shown || (text == "Tarvo" && con.attributeAt(10, 2) == 0x02);
    hidden = hidden || text == "     ";
    Sleep(kPollMs);
  }
  c.check(shown && hidden, "the start line blinks, green on black");
  c.check(con.attributeAt(11, 2) == 0x05, "the clock line magenta on black");
  CONSOLE_CURSOR_INFO cursor = {};
  GetConsoleCursorInfo(Shown().handle, &cursor);
  c.check(!cursor.bVisible, "the cursor hidden while waiting");
  con.type("a");
  con.space();
  Sleep(300);
  c.check(c.running(), "keys other than Esc do not end the wait");
  con.escape();
  c.check(c.waitForExit(5000) == 0, "Esc in the wait ends with status 0");
  c.check(GetFileAttributesW((c.folder + L"\\never.txt").c_str()) ==
              INVALID_FILE_ATTRIBUTES,
          "nothing was launched");
  c.check(!con.shows("Tarvo Started", -1),
          "the status lines go with the program's own screen");
  c.expectRestored();
}

// A start time outside the day: the screen turns red with the message,
// and the program ends at once. The message is what it says on its way
// out: it follows in the user's buffer, as a program's output.
void invalidTimeCase(Case& c) {
  if (!c.start() || !c.toTimePrompt()) return;
  const Console& con = c.console;
  c.console.type("25:00:00");
  c.console.enter();
  bool red = false;
  for (int look = 0; look < 100 && !red && c.running(); ++look) {
    red = con.row(0).rfind("You Have Entered An Incorrect Time!", 0) == 0 &&
          con.attributeAt(0, 0) == kBrightWhiteOnRed &&
          (con.attributeAt(12, 40) >> 4) == 4;
    Sleep(10);
  }
  say("the red screen %s", red ? "seen" : "not seen before the end");
  c.check(c.waitForExit(10000) == 0, "a refused time ends with status 0");
  const int row = c.userBefore.cursor.Y;
  c.check(c.userRow(row).rfind("You Have Entered An Incorrect Time!", 0) == 0,
          "the message follows in the user's buffer, at its cursor");
  c.check(c.userRow(row + 1).find_first_not_of(' ') == std::string::npos,
          "and nothing else of the program's screen");
  c.expectRestored(true);
}

// A whole run: the command goes through cmd.exe at the entered second, on
// the console's own handles, its output from row 12, column 1.
void launchCase(Case& c) {
  if (!c.start() || !c.toTimePrompt()) return;
  const std::string event = clockAt(kEventOffset);
  if (!c.enterEvent(event, "echo hi> out.txt& echo on the console")) return;
  if (!c.waitForWaiting()) return;
  const int status = c.waitForExit((kEventOffset + 20) * 1000);
  // The program's clock is rounded to the nearest second: the event's
  // second begins half a second early.
  const std::string ended = clockAt(0);
  const std::string endedRounded = clockAt(1);
  c.check(status == 0, "the run ends with status 0 after the launch");
  c.check(c.firstLine(L"out.txt").rfind("hi", 0) == 0,
          "cmd.exe ran the command as typed");
  c.check(c.userRow(c.userBefore.cursor.Y).rfind("on the console", 0) == 0,
          "its output in the user's buffer, at its cursor as found");
  const int late =
      (secondsOfDay(endedRounded) - secondsOfDay(event) + 86400) % 86400;
  say("entered %s, ended %s", event.c_str(), ended.c_str());
  c.check(late <= 5, "the command ran at the entered second, not before");
  c.expectRestored(true);  // its output follows
}

// Ctrl+C in an entry breaks the program, as on DOS.
void breakCase(Case& c) {
  if (!c.start() || !c.toTimePrompt()) return;
  // One record of a held key: its repeat count types it three times.
  c.console.key('1', 0x02, L'1', 0, 3);
  c.check(c.console.waitFor("Using The HH:MM:SS Time Format: 111", 8, 5000),
          "a key's repeat count typed as many keys");
  c.console.ctrlC();
  c.check(c.console.waitFor("111*Break*", 8, 5000), "*Break* after Ctrl+C");
  c.check(c.console.waitFor("Hit any key to return to system", -1, 5000),
          "Hit any key");
  Sleep(500);
  c.check(c.running(), "it waits for a key");
  c.console.space();
  c.check(c.waitForExit(5000) >= 0, "a key ends it");
  c.expectRestored();
}

// Ctrl+Break, which the console sends as a control event to every program
// on it, ends an entry as Ctrl+C does.
BOOL WINAPI ignoreControl(DWORD) { return TRUE; }

void ctrlBreakCase(Case& c) {
  if (!c.start() || !c.toTimePrompt()) return;
  SetConsoleCtrlHandler(ignoreControl, TRUE);  // the driver is on it too
  if (!GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, 0)) {
    // wine sends no control events to a pseudo console's programs.
    say("skipped: this console sends no Ctrl+Break (error %lu)",
        GetLastError());
    c.skipped = true;
    return;
  }
  c.check(c.console.waitFor("*Break*", -1, 5000), "*Break* after Ctrl+Break");
  c.check(c.console.waitFor("Hit any key to return to system", -1, 5000),
          "Hit any key");
  c.check(c.running(), "it waits for a key");
  Sleep(500);
  c.console.space();
  c.check(c.waitForExit(5000) >= 0, "a key ends it");
  c.expectRestored();
}

// A COMSPEC that names no program: at the event time the launch fails
// with "Illegal function call", and nothing runs.
void comspecMissingCase(Case& c) {
  if (!c.start(L"", L"COMSPEC=C:\\nowhere\\cmd.exe") || !c.toTimePrompt())
    return;
  const std::string event = clockAt(kEventOffset);
  if (!c.enterEvent(event, "echo hi> out.txt")) return;
  if (!c.waitForWaiting()) return;
  c.check(c.console.waitFor("Illegal function call", -1,
                            (kEventOffset + 10) * 1000),
          "Illegal function call at the event time");
  c.check(c.console.waitFor("Hit any key to return to system", -1, 5000),
          "Hit any key");
  Sleep(500);
  c.console.space();
  c.check(c.waitForExit(5000) >= 0, "a key ends it");
  c.check(GetFileAttributesW((c.folder + L"\\out.txt").c_str()) ==
              INVALID_FILE_ATTRIBUTES,
          "nothing ran");
  c.expectRestored();
}

// Runs `command` at the event time and waits for the end.
bool runAtEventTime(Case& c, const std::string& command) {
  const std::string event = clockAt(kEventOffset);
  if (!c.enterEvent(event, command) || !c.waitForWaiting()) return false;
  return c.check(c.waitForExit((kEventOffset + 20) * 1000) == 0,
                 "the run ends with status 0 after the launch");
}

// Windows spells it ComSpec: the interpreter it names runs, not a cmd.exe
// in the current folder.
void comspecCase(Case& c) {
  const std::wstring planted = c.plantStandIn(L"cmd.exe");
  const std::wstring named = c.plantStandIn(L"interpreter.exe");
  if (!c.start(L"", L"ComSpec=" + named) || !c.toTimePrompt()) return;
  if (!runAtEventTime(c, "echo hi> out.txt")) return;
  std::string line;
  c.check(Case::standInRan(named, line), "the interpreter ComSpec names ran");
  say("its command line: %s", line.c_str());
  c.check(line.size() >= 20 &&
              line.compare(line.size() - 20, 20, " /C echo hi> out.txt") == 0,
          "with /C and the command as typed");
  c.check(!Case::standInRan(planted, line),
          "the cmd.exe in the current folder did not run");
  c.expectRestored();
}

// Without ComSpec the system's cmd.exe runs the command, never one in the
// current folder.
void comspecNoneCase(Case& c) {
  const std::wstring planted = c.plantStandIn(L"cmd.exe");
  if (!c.start(L"", L"ComSpec") || !c.toTimePrompt()) return;
  if (!runAtEventTime(c, "echo hi> out.txt")) return;
  std::string line;
  c.check(!Case::standInRan(planted, line),
          "the cmd.exe in the current folder did not run");
  c.check(c.firstLine(L"out.txt").rfind("hi", 0) == 0,
          "the system's cmd.exe ran the command");
  c.expectRestored();
}

// The longest command the entry takes, 124 characters, reaches the
// interpreter whole.
void longCommandCase(Case& c) {
  const std::wstring named = c.plantStandIn(L"interpreter.exe");
  if (!c.start(L"", L"COMSPEC=" + named) || !c.toTimePrompt()) return;
  std::string command = "echo ";
  for (int i = 0; command.size() < 123; ++i) {
    command += static_cast<char>('a' + i % 26);
  }
  command += 'Z';
  if (!runAtEventTime(c, command)) return;
  std::string line;
  c.check(Case::standInRan(named, line), "the interpreter ran");
  say("its command line: %s", line.c_str());
  const std::string tail = " /C " + command;
  c.check(line.size() >= tail.size() &&
              line.compare(line.size() - tail.size(), tail.size(), tail) == 0,
          "all 124 characters, the last one too");
}

// Characters that come on the Alt release: Alt+Numpad 0233, and a pasted
// character the keyboard layout has not, which the console sends the same
// way.
void altNumpadCase(Case& c) {
  if (!c.start() || !c.toTimePrompt()) return;
  c.console.altNumpad("0233", L'\u00E9');
  c.check(c.console.waitFor("Using The HH:MM:SS Time Format: é", 8, 5000),
          "Alt+Numpad 0233 types e acute");
  c.console.altNumpad("171", L'\u00BD');
  c.check(c.console.waitFor("Using The HH:MM:SS Time Format: é½", 8, 5000),
          "a pasted character the layout has not is typed");
  c.console.type("1");
  c.check(c.console.waitFor("Using The HH:MM:SS Time Format: é½1", 8, 5000),
          "and nothing else: the key-ups type nothing more");
  c.console.escape();
  c.console.enter();
  c.check(c.waitForExit(10000) >= 0, "the program ends");
  c.expectRestored(true);  // the refused empty time's message follows
}

// "/?" and "-?", as Windows programs are asked for help, print it as
// --help does; nothing starts.
void helpCase(Case& c) {
  for (const wchar_t* form : {L"/?", L"-?", L"--help"}) {
    const std::wstring path = c.folder + L"\\help.txt";
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE out = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                             &inherit, CREATE_ALWAYS, 0, nullptr);
    const bool started = c.start(form, L"", out);
    CloseHandle(out);
    if (!started) return;
    const std::string what = utf8Of(form);
    c.check(c.waitForExit(10000) == 0, (what + " ends with status 0").c_str());
    c.check(c.firstLine(L"help.txt").rfind("Usage: tarvo", 0) == 0,
            (what + " prints the help").c_str());
    c.check(!c.console.shows("Tarvo Active", -1),
            (what + " draws nothing").c_str());
    c.expectRestored();
  }
}

// Ended from outside, with no word to it: the console shows the user's
// buffer again when the program's own goes with the program.
void killedCase(Case& c) {
  if (!c.start() || !c.toTimePrompt()) return;
  TerminateProcess(c.process.hProcess, 9);
  c.check(c.waitForExit(5000) == 9, "the program is ended");
  Sleep(200);
  if (c.console.row(0) != c.userRow(0) &&
      GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") !=
          nullptr) {
    // wine's console keeps a dead program's buffer shown; Windows' goes
    // back to another when the last handle to the active one is closed.
    say("skipped: this console (wine's) keeps a dead program's buffer shown");
    c.skipped = true;
    return;
  }
  c.expectUserScreen(false);
}

// "/43": each refused entry ("Redo from start") moves the prompt down three
// rows; twelve of them reach the bottom of the text area, which is rows
// 1-42 in the 43-row mode and rows 1-24 where the switch is ignored.
void textAreaWithSwitch(Case& c, int area) {
  if (!c.start(L"/43") || !c.toTimePrompt()) return;
  const Console& con = c.console;
  for (int i = 1; i <= 12; ++i) {
    con.type("1," + std::to_string(i));
    con.enter();
  }
  c.check(con.waitFor("Using The HH:MM:SS Time Format: 1,12", area - 4, 10000),
          "the twelfth refused entry three rows above the bottom");
  c.check(con.waitFor("Using The HH:MM:SS Time Format:", area - 1, 5000) &&
              con.row(area - 2).rfind("Redo from start", 0) == 0,
          ("a new prompt on row " + std::to_string(area) +
           ", the last of "
           "the text area")
              .c_str());
  c.check((con.attributeAt(area - 1, 40) >> 4) == 4 &&
              (con.attributeAt(area, 40) >> 4) != 4,
          "the scrolled text area red, the row below it not");
  con.escape();
  con.enter();
  c.check(c.waitForExit(10000) >= 0, "the program ends");
  c.expectRestored(true);  // the refused empty time's message follows
}

// On a console of 43 rows the switch sets the 43-row mode.
void rows43Case(Case& c) { textAreaWithSwitch(c, 42); }

// On 25 rows, where the console cannot grow (a pseudo console), it is
// ignored, as a PC without an EGA or VGA ignores it.
void rows43IgnoredCase(Case& c) { textAreaWithSwitch(c, 24); }

// NO_COLOR makes the PC a monochrome one: the banner in the console's
// greys, no colour anywhere.
void noColourCase(Case& c) {
  if (!c.start(L"", L"NO_COLOR=1") ||
      !c.check(c.bannerShown(), "the banner opens")) {
    return;
  }
  bool grey = true;
  for (int row = 0; row < 6; ++row) {
    for (int col = 7; col <= 72; ++col) {
      const WORD attribute = c.console.attributeAt(row, col);
      const WORD background = attribute >> 4 & 0x07;
      const WORD foreground = attribute & 0x07;
      grey = grey && (background == 0 || background == 7) &&
             (foreground == 0 || foreground == 7);
    }
  }
  c.check(grey, "the banner in greys only");
  c.console.escape();
  c.check(c.waitForExit(5000) == 0, "Esc ends it");
  c.expectRestored();
}

// A window-size record repaints the screen: what another program drew
// over it goes.
void repaintCase(Case& c) {
  if (!c.start() || !c.toTimePrompt()) return;
  c.console.scribble(10);
  c.console.windowResized();
  c.check(c.console.waitFor("[ Your Time And Event Input Window ]", 2, 5000) &&
              c.console.waitFor("[ Tarvo Active!  Ver 1.0 ]", 0, 5000),
          "the screen drawn again after a window-size record");
  c.check(c.console.textAt(0, 0, 1) != "#" && c.console.textAt(9, 79, 1) != "#",
          "nothing left of what was drawn over it");
  c.console.escape();
  c.console.enter();
  c.check(c.waitForExit(10000) == 0, "the program ends");
  c.expectRestored(true);  // the refused empty time's message follows
}

// A window smaller than 80 x 25: a message and status 1, nothing drawn.
void smallCase(Case& c) {
  if (!c.start()) return;
  c.check(c.waitForExit(5000) == 1, "a small window ends with status 1");
  c.check(!c.console.shows("Tarvo Active", -1), "nothing drawn");
  c.expectRestored();
}

struct CaseEntry {
  const char* name;
  void (*run)(Case&);
  SHORT rows;  // of the pseudo console
  SHORT cols;
};
constexpr CaseEntry kCases[] = {
    {"banner", bannerCase, 25, 80},
    {"entries", entriesCase, 25, 80},
    {"invalid_time", invalidTimeCase, 25, 80},
    {"launch", launchCase, 25, 80},
    {"break", breakCase, 25, 80},
    {"ctrl_break", ctrlBreakCase, 25, 80},
    {"comspec_missing", comspecMissingCase, 25, 80},
    {"comspec", comspecCase, 25, 80},
    {"comspec_none", comspecNoneCase, 25, 80},
    {"long_command", longCommandCase, 25, 80},
    {"alt_numpad", altNumpadCase, 25, 80},
    {"help", helpCase, 25, 80},
    {"killed", killedCase, 25, 80},
    {"rows43", rows43Case, 43, 80},
    {"rows43_ignored", rows43IgnoredCase, 25, 80},
    {"small", smallCase, 24, 80},
    {"no_colour", noColourCase, 25, 80},
    {"repaint", repaintCase, 25, 80},
};

const CaseEntry* findCase(const char* name) {
  for (const CaseEntry& entry : kCases) {
    if (strcmp(entry.name, name) == 0) return &entry;
  }
  return nullptr;
}

// Inside the pseudo console: the case itself, its report in `log`.
int inner(const wchar_t* tarvo, const CaseEntry& entry, const wchar_t* log,
          const wchar_t* folder) {
  logFile = _wfopen(log, L"w");
  if (logFile == nullptr) return 2;
  Case c;
  c.tarvo = tarvo;
  c.folder = folder;
  entry.run(c);
  if (c.process.hProcess != nullptr && c.running()) {
    TerminateProcess(c.process.hProcess, 99);
  }
  say("%d passed, %d failed", c.passed, c.failed);
  fclose(logFile);
  if (c.skipped && c.failed == 0) return kSkipped;
  return c.failed == 0 && c.passed > 0 ? 0 : 1;
}

std::wstring fullPath(const wchar_t* path) {
  wchar_t full[MAX_PATH];
  const DWORD length = GetFullPathNameW(path, MAX_PATH, full, nullptr);
  return length == 0 || length >= MAX_PATH ? path : full;
}

// Outside: a pseudo console of the case's size, the driver in it, and its
// report printed here.
int outer(const wchar_t* self, const wchar_t* tarvo, const CaseEntry& entry) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring folder = std::wstring(temp) + L"tarvo-e2e-" +
                              std::to_wstring(GetCurrentProcessId());
  CreateDirectoryW(folder.c_str(), nullptr);
  const std::wstring log = folder + L"\\report.txt";

  const std::wstring line = L"\"" + std::wstring(self) + L"\" --inner \"" +
                            fullPath(tarvo) + L"\" " + wideOf(entry.name) +
                            L" \"" + log + L"\" \"" + folder + L"\"";
  HPCON pseudo = nullptr;
  PROCESS_INFORMATION process = {};
  if (!pseudoConsole::startInPseudoConsole(
          line, folder, {entry.cols, entry.rows}, pseudo, process)) {
    if (pseudo == nullptr) {
      say("FAIL: no pseudo console");
    } else {
      say("FAIL: the driver does not start in the pseudo console (%lu)",
          GetLastError());
    }
    return 1;
  }
  DWORD status = 1;
  if (WaitForSingleObject(process.hProcess, kCaseTimeoutMs) != WAIT_OBJECT_0) {
    TerminateProcess(process.hProcess, 1);
    say("FAIL: the case did not end in time");
  } else {
    GetExitCodeProcess(process.hProcess, &status);
  }
  ClosePseudoConsole(pseudo);
  FILE* report = _wfopen(log.c_str(), L"r");
  if (report != nullptr) {
    char text[512];
    while (fgets(text, sizeof text, report) != nullptr) fputs(text, stdout);
    fclose(report);
  } else {
    say("FAIL: the case left no report");
    status = 1;
  }
  fflush(stdout);
  // The case's folder goes; its files are small, and a failure showed them.
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      DeleteFileW((folder + L"\\" + found.cFileName).c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  RemoveDirectoryW(folder.c_str());
  return static_cast<int>(status);
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argc == 6 && wcscmp(argv[1], L"--inner") == 0) {
    const CaseEntry* entry = findCase(utf8Of(argv[3]).c_str());
    return entry == nullptr ? 2 : inner(argv[2], *entry, argv[4], argv[5]);
  }
  const CaseEntry* entry =
      argc == 3 ? findCase(utf8Of(argv[2]).c_str()) : nullptr;
  if (entry == nullptr) {
    fputs("usage: tarvo_windows_e2e TARVO.EXE CASE\n", stderr);
    return 2;
  }
  return outer(argv[0], argv[1], *entry);
}
