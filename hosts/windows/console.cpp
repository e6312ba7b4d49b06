#include "hosts/windows/console.h"

#include <stdio.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <vector>

#include "hosts/shared/pc_colours.h"
#include "machine/machine.h"  // kScreenCols, kStandardRows, kEgaRows

namespace windowsHost {
namespace {

struct Found {
  DWORD inputMode = 0;
  DWORD outputMode = 0;
  CONSOLE_CURSOR_INFO cursor = {};
  CONSOLE_SCREEN_BUFFER_INFOEX info = {};  // buffer, window and colours
  std::atomic<bool> coloursSet{false};     // the PC's replaced them
  bool coloursRefused = false;             // the console would not
  bool resized = false;                    // a /43 grew the window
};

struct Console {
  HANDLE input = INVALID_HANDLE_VALUE;
  // The program draws on a screen buffer of its own (output) and leaves
  // the user's (user), the one active as found, as it is; where the
  // console cannot make one, both are the user's.
  HANDLE output = INVALID_HANDLE_VALUE;
  HANDLE user = INVALID_HANDLE_VALUE;
  std::atomic<bool> ownShown{false};  // the program's buffer is active
  Found found;
  SMALL_RECT window = {};
  COORD bufferSize = {};
  COORD origin = {};         // the PC screen's top-left cell in the buffer
  HANDLE control = nullptr;  // signalled by the control handler
};

Console console;
std::atomic<bool> commandRunning{false};
std::atomic<int> breaks{0};
std::atomic<bool> quit{false};

// The program's input mode: no line editing, no echo, no processed Ctrl+C,
// no mouse; the window's size changes come as records. Quick edit and
// insert mode stay as the user has them.
constexpr DWORD kKeptInputModes = ENABLE_QUICK_EDIT_MODE | ENABLE_INSERT_MODE;

COLORREF colourRefOf(int rgb) {
  return RGB(rgb >> 16 & 0xFF, rgb >> 8 & 0xFF, rgb & 0xFF);
}

CONSOLE_SCREEN_BUFFER_INFOEX readInfo() {
  CONSOLE_SCREEN_BUFFER_INFOEX info = {};
  info.cbSize = sizeof info;
  GetConsoleScreenBufferInfoEx(console.output, &info);
  return info;
}

// SetConsoleScreenBufferInfoEx takes the window as one cell smaller than
// GetConsoleScreenBufferInfoEx gives it, so what is set is what was read.
bool writeInfo(CONSOLE_SCREEN_BUFFER_INFOEX info) {
  ++info.srWindow.Right;
  ++info.srWindow.Bottom;
  return SetConsoleScreenBufferInfoEx(console.output, &info) != 0;
}

// The colour table is the console's, not a screen buffer's (it is set
// through one, and recolours every buffer, scrollback included): it goes
// back before the user's buffer shows again. Set and put back through the
// program's own buffer, so that the user's is never written to even where
// a console keeps a table for each buffer.
void putBackColours() {
  if (!console.found.coloursSet.exchange(false)) return;
  CONSOLE_SCREEN_BUFFER_INFOEX info = readInfo();
  std::copy(std::begin(console.found.info.ColorTable),
            std::end(console.found.info.ColorTable), info.ColorTable);
  writeInfo(info);
}

// The handler runs on a thread the system starts for it.
BOOL WINAPI onControl(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      // While a command runs it is the command's (cmd.exe's own handler
      // stops what runs); otherwise a key, as a PC's BIOS buffers it.
      if (!commandRunning) {
        ++breaks;
        SetEvent(console.control);
      }
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      // The user's console first, here: the system ends the program a few
      // seconds after this handler is called, whatever it is doing then.
      showUserScreen();
      quit = true;
      SetEvent(console.control);
      // The program ends from its own thread; the system ends it anyway
      // a few seconds after this handler returns.
      Sleep(INFINITE);
      return TRUE;
    default:
      return FALSE;
  }
}

HANDLE openDevice(const wchar_t* name) {
  return CreateFileW(name, GENERIC_READ | GENERIC_WRITE,
                     FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                     0, nullptr);
}

void setWindow(HANDLE buffer, const SMALL_RECT& window) {
  SetConsoleWindowInfo(buffer, TRUE, &window);
}

// A screen buffer of the program's own, of the window's size (no
// scrollback, as a terminal's alternate screen), showing what the user's
// window shows, with its cursor: the PC screen starts as DOS left it.
HANDLE openOwnBuffer() {
  HANDLE own = CreateConsoleScreenBuffer(
      GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
      CONSOLE_TEXTMODE_BUFFER, nullptr);
  if (own == INVALID_HANDLE_VALUE || own == nullptr) return nullptr;
  const SMALL_RECT window = console.window;
  const SHORT cols = static_cast<SHORT>(window.Right - window.Left + 1);
  const SHORT rows = static_cast<SHORT>(window.Bottom - window.Top + 1);
  const SMALL_RECT at = {0, 0, static_cast<SHORT>(cols - 1),
                         static_cast<SHORT>(rows - 1)};
  // The window must fit the buffer whichever is larger now.
  const bool sized = SetConsoleScreenBufferSize(own, {cols, rows}) != 0;
  setWindow(own, at);
  if (!sized && !SetConsoleScreenBufferSize(own, {cols, rows})) {
    CloseHandle(own);
    return nullptr;
  }
  setWindow(own, at);
  std::vector<CHAR_INFO> cells(static_cast<size_t>(cols * rows));
  SMALL_RECT from = window;
  SMALL_RECT to = at;
  if (ReadConsoleOutputW(console.user, cells.data(), {cols, rows}, {0, 0},
                         &from)) {
    WriteConsoleOutputW(own, cells.data(), {cols, rows}, {0, 0}, &to);
  }
  const COORD cursor = console.found.info.dwCursorPosition;
  SetConsoleCursorPosition(own, {static_cast<SHORT>(cursor.X - window.Left),
                                 static_cast<SHORT>(cursor.Y - window.Top)});
  SetConsoleCursorInfo(own, &console.found.cursor);
  SetConsoleMode(own, console.found.outputMode);
  SetConsoleTextAttribute(own, console.found.info.wAttributes);
  return own;
}

}  // namespace

bool openConsole() {
  console.input = openDevice(L"CONIN$");
  console.output = console.user = openDevice(L"CONOUT$");
  CONSOLE_SCREEN_BUFFER_INFO info = {};
  if (console.input == INVALID_HANDLE_VALUE ||
      console.output == INVALID_HANDLE_VALUE ||
      !GetConsoleScreenBufferInfo(console.output, &info) ||
      !GetConsoleMode(console.input, &console.found.inputMode)) {
    fprintf(stderr, "tarvo: needs a console: start it from a console window\n");
    return false;
  }
  followWindow();
  if (windowCols() < kScreenCols || windowRows() < kStandardRows) {
    fprintf(stderr,
            "tarvo: needs a console window of at least %d columns and %d rows "
            "(this one is %dx%d)\n",
            kScreenCols, kStandardRows, windowCols(), windowRows());
    return false;
  }
  GetConsoleMode(console.output, &console.found.outputMode);
  GetConsoleCursorInfo(console.output, &console.found.cursor);
  console.found.info = readInfo();
  console.control = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  SetConsoleCtrlHandler(onControl, TRUE);
  HANDLE own = openOwnBuffer();
  if (own != nullptr) {
    console.output = own;
    showProgramScreen();
    followWindow();
  }
  return true;
}

HANDLE consoleInput() { return console.input; }

HANDLE consoleOutput() { return console.output; }

HANDLE userOutput() { return console.user; }

bool ownScreen() { return console.output != console.user; }

void showProgramScreen() {
  if (ownScreen() && !console.ownShown.exchange(true)) {
    SetConsoleActiveScreenBuffer(console.output);
  }
  setPcColours();
}

void showUserScreen() {
  putBackColours();
  if (!ownScreen() || !console.ownShown.exchange(false)) return;
  SetConsoleActiveScreenBuffer(console.user);
}

COORD screenOrigin() { return console.origin; }

void readWindow() {
  CONSOLE_SCREEN_BUFFER_INFO info = {};
  if (!GetConsoleScreenBufferInfo(console.output, &info)) return;
  console.window = info.srWindow;
  console.bufferSize = info.dwSize;
}

int windowRows() { return console.window.Bottom - console.window.Top + 1; }

int windowCols() { return console.window.Right - console.window.Left + 1; }

int bufferRowsFromOrigin() { return console.bufferSize.Y - console.origin.Y; }

void followWindow() {
  readWindow();
  console.origin = {console.window.Left, console.window.Top};
}

COORD consoleCursor() {
  CONSOLE_SCREEN_BUFFER_INFO info = {};
  GetConsoleScreenBufferInfo(console.output, &info);
  return {static_cast<SHORT>(info.dwCursorPosition.X - console.origin.X),
          static_cast<SHORT>(info.dwCursorPosition.Y - console.origin.Y)};
}

bool canShow43Rows() {
  if (windowRows() >= kEgaRows) return true;
  const COORD largest = GetLargestConsoleWindowSize(console.output);
  return largest.Y >= kEgaRows;
}

bool growWindowTo(int rows) {
  readWindow();
  if (windowRows() >= rows) return true;
  const SMALL_RECT oldWindow = console.window;
  const COORD oldBuffer = console.bufferSize;
  // The window must fit the buffer: the buffer grows first.
  COORD buffer = oldBuffer;
  buffer.Y =
      std::max<SHORT>(buffer.Y, static_cast<SHORT>(oldWindow.Top + rows));
  if (buffer.Y != oldBuffer.Y &&
      !SetConsoleScreenBufferSize(console.output, buffer)) {
    return false;
  }
  SMALL_RECT window = oldWindow;
  window.Bottom = static_cast<SHORT>(window.Top + rows - 1);
  if (!SetConsoleWindowInfo(console.output, TRUE, &window)) {
    if (buffer.Y != oldBuffer.Y) {
      SetConsoleScreenBufferSize(console.output, oldBuffer);
    }
    return false;
  }
  console.found.resized = true;
  readWindow();
  return windowRows() >= rows;
}

void takeInput() {
  const DWORD mode = ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS |
                     (console.found.inputMode & kKeptInputModes);
  SetConsoleMode(console.input, mode);
}

void giveInputBack() {
  SetConsoleMode(console.input, console.found.inputMode);
  SetConsoleMode(console.output, console.found.outputMode);
  SetConsoleCursorInfo(console.output, &console.found.cursor);
}

void setPcColours() {
  if (console.found.coloursSet || console.found.coloursRefused) return;
  CONSOLE_SCREEN_BUFFER_INFOEX info = readInfo();
  for (int colour = 0; colour < 16; ++colour) {
    info.ColorTable[colour] = colourRefOf(sharedHost::kRgbOfPc[colour]);
  }
  // Where the console refuses (wine does, with error 87), its own colours
  // stay: the PC's attribute bytes still mean the same colours by name.
  const bool set = writeInfo(info);
  console.found.coloursSet = set;
  console.found.coloursRefused = !set;  // not asked again
}

void restoreConsole() {
  giveInputBack();
  const bool resized = console.found.resized;
  console.found.resized = false;
  if (resized && !ownScreen()) {
    // Smaller first, the window, then the buffer it must fit.
    setWindow(console.output, console.found.info.srWindow);
    SetConsoleScreenBufferSize(console.output, console.found.info.dwSize);
    setWindow(console.output, console.found.info.srWindow);
  }
  showUserScreen();
  // The program's buffer grew the console's window; the user's buffer has
  // its own size, and its window goes back where it was.
  if (resized && ownScreen())
    setWindow(console.user, console.found.info.srWindow);
  SetConsoleCursorInfo(console.output, &console.found.cursor);
}

HANDLE controlEvent() { return console.control; }

void setCommandRunning(bool running) { commandRunning = running; }

int takeBreaks() { return breaks.exchange(0); }

bool quitAsked() { return quit; }

}  // namespace windowsHost
