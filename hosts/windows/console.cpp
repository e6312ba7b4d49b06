#include "hosts/windows/console.h"

#include <stdio.h>

#include <algorithm>
#include <atomic>
#include <iterator>

#include "hosts/shared/pc_colours.h"
#include "machine/machine.h"  // kScreenCols, kStandardRows, kEgaRows

namespace windowsHost {
namespace {

struct Found {
  DWORD inputMode = 0;
  DWORD outputMode = 0;
  CONSOLE_CURSOR_INFO cursor = {};
  CONSOLE_SCREEN_BUFFER_INFOEX info = {};  // buffer, window and colours
  bool coloursSet = false;                 // the PC's replaced them
  bool resized = false;                    // a /43 grew the window
};

struct Console {
  HANDLE input = INVALID_HANDLE_VALUE;
  HANDLE output = INVALID_HANDLE_VALUE;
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

COLORREF colourRefOf(int rgb) {
  return RGB(rgb >> 16 & 0xFF, rgb >> 8 & 0xFF, rgb & 0xFF);
}

void setWindow(const SMALL_RECT& window) {
  SetConsoleWindowInfo(console.output, TRUE, &window);
}

}  // namespace

bool openConsole() {
  console.input = openDevice(L"CONIN$");
  console.output = openDevice(L"CONOUT$");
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
  return true;
}

HANDLE consoleInput() { return console.input; }

HANDLE consoleOutput() { return console.output; }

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
  CONSOLE_SCREEN_BUFFER_INFOEX info = readInfo();
  for (int colour = 0; colour < 16; ++colour) {
    info.ColorTable[colour] = colourRefOf(sharedHost::kRgbOfPc[colour]);
  }
  // Where the console refuses (wine does, with error 87), its own colours
  // stay: the PC's attribute bytes still mean the same colours by name.
  console.found.coloursSet = writeInfo(info);
}

void restoreConsole() {
  giveInputBack();
  if (console.found.resized) {
    // Smaller first, the window, then the buffer it must fit.
    setWindow(console.found.info.srWindow);
    SetConsoleScreenBufferSize(console.output, console.found.info.dwSize);
    setWindow(console.found.info.srWindow);
    console.found.resized = false;
  }
  if (console.found.coloursSet) {
    CONSOLE_SCREEN_BUFFER_INFOEX info = readInfo();
    std::copy(std::begin(console.found.info.ColorTable),
              std::end(console.found.info.ColorTable), info.ColorTable);
    writeInfo(info);
    console.found.coloursSet = false;
  }
  SetConsoleCursorInfo(console.output, &console.found.cursor);
}

HANDLE controlEvent() { return console.control; }

void setCommandRunning(bool running) { commandRunning = running; }

int takeBreaks() { return breaks.exchange(0); }

bool quitAsked() { return quit; }

}  // namespace windowsHost
