#include "hosts/windows/ending.h"

#include <stdlib.h>
#include <windows.h>

#include <string>
#include <vector>

#include "hosts/windows/cells.h"
#include "hosts/windows/clock.h"
#include "hosts/windows/console.h"
#include "hosts/windows/screen.h"
#include "machine/emulated/emulated_machine.h"
#include "machine/machine.h"  // kKeyEsc

namespace windowsHost {
namespace {

// What a console program ended by its console's close event exits with.
constexpr UINT kClosedStatus = 0xC000013A;  // STATUS_CONTROL_C_EXIT

// The PC screen's characters when the user last gave the program a key,
// and whether that key was Esc; whether a command has run since.
struct Words {
  std::vector<uint8_t> atLastKey;
  uint8_t rows = 0;
  bool escaped = false;
  bool commandRan = false;
};

Words words;

uint8_t charAt(const PcScreen& screen, int row, int col) {
  return static_cast<uint8_t>(screen.cells[row * screen.cols + col] & 0xFF);
}

// The rows whose text the program wrote after the user's last key, as
// lines: what it said on its way out (a refused start time's message),
// which the user's buffer would otherwise never show. Nothing when the
// last key was Esc (the user left, and knows why) or a command ran (its
// output is the last word).
std::wstring closingWords() {
  if (words.escaped || words.commandRan) return {};
  const PcScreen screen = pcScreen();
  std::wstring lines;
  for (int row = 0; row < screen.rows; ++row) {
    bool changed = row >= words.rows;
    int end = 0;  // one past the row's last character that is not blank
    for (int col = 0; col < screen.cols; ++col) {
      const uint8_t ch = charAt(screen, row, col);
      if (ch != ' ' && ch != 0) end = col + 1;
      if (row < words.rows &&
          words.atLastKey[static_cast<size_t>(row * screen.cols + col)] != ch) {
        changed = true;
      }
    }
    if (!changed || end == 0) continue;
    for (int col = 0; col < end; ++col) {
      lines += cp437ToUtf16(charAt(screen, row, col));
    }
    lines += L"\r\n";
  }
  return lines;
}

void leaveConsole() {
  showLastFrame();
  restoreConsole();
  holdFineTimer(false);
}

}  // namespace

void noteKeyTaken(uint16_t key) {
  const PcScreen screen = pcScreen();
  words.rows = screen.rows;
  words.atLastKey.resize(static_cast<size_t>(screen.rows) * screen.cols);
  for (size_t i = 0; i < words.atLastKey.size(); ++i) {
    words.atLastKey[i] = static_cast<uint8_t>(screen.cells[i] & 0xFF);
  }
  words.escaped = key == kKeyEsc;
  words.commandRan = false;
}

void noteCommandRan() { words.commandRan = true; }

void exitProgram(uint8_t status) {
  // Read before the end's last frame: what the program said is on the PC
  // screen, whichever buffer shows.
  const std::wstring said = ownScreen() ? closingWords() : std::wstring();
  leaveConsole();
  if (!said.empty()) {
    DWORD written = 0;
    WriteConsoleW(userOutput(), said.data(), static_cast<DWORD>(said.size()),
                  &written, nullptr);
  }
  exit(status);
}

void quitFromOutside() {
  leaveConsole();
  ExitProcess(kClosedStatus);
}

}  // namespace windowsHost
