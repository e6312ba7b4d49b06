#include "hosts/shared/placement.h"

#include <algorithm>

namespace sharedHost {
namespace {

// The background bits of a cell (attribute bits 4-6).
constexpr uint16_t kBackgroundBits = 0x7000;

}  // namespace

CellPosition startCursor(bool known, uint16_t reportedRow, uint16_t reportedCol,
                         uint8_t rows, uint8_t cols) {
  if (!known) return {static_cast<uint8_t>(rows - 1), 0};
  return {static_cast<uint8_t>(std::clamp<int>(reportedRow - 1, 0, rows - 1)),
          static_cast<uint8_t>(std::clamp<int>(reportedCol - 1, 0, cols - 1))};
}

AfterCommand cursorAfterCommand(bool known, uint16_t reportedRow,
                                uint16_t reportedCol, int screenRows,
                                int screenCols, int termRows) {
  const int lastRow = screenRows - 1;
  if (known && reportedRow - 1 >= lastRow) {
    return {{static_cast<uint8_t>(lastRow - 1), 0},
            true,
            std::min<int>(reportedRow, termRows - 1)};
  }
  if (known) {
    return {{static_cast<uint8_t>(std::clamp<int>(reportedRow - 1, 0, lastRow)),
             static_cast<uint8_t>(
                 std::clamp<int>(reportedCol - 1, 0, screenCols - 1))},
            false,
            -1};
  }
  // Not known (no report, or not in time): the terminal's cursor stays where
  // the command left it. The console's is put where its own line end would
  // have put it, but without the scroll, which would paint the old screen
  // over the command's output.
  return {{static_cast<uint8_t>(lastRow - 1), 0}, false, -1};
}

bool cursorVisible(const PcScreen& screen) {
  return (screen.cursorShape & kCursorOff) == 0;
}

bool showsSomething(const PcScreen& screen, int index) {
  if (screen.touched[index] == 0) return false;
  const uint16_t cell = screen.cells[index];
  const uint8_t ch = static_cast<uint8_t>(cell & 0xFF);
  const bool blank = ch == 0x00 || ch == 0x20 || ch == 0xFF;
  return !blank || (cell & kBackgroundBits) != 0;
}

bool anyTouched(const PcScreen& screen) {
  const int cells = screen.rows * screen.cols;
  for (int i = 0; i < cells; ++i) {
    if (screen.touched[i] != 0) return true;
  }
  return false;
}

PcScreen belowCommandOutput(PcScreen screen, int outputRow) {
  const int above = std::min(outputRow - 1, 255);
  if (above > screen.cursorRow) {
    screen.cursorRow = static_cast<uint8_t>(above);
    screen.cursorCol = 0;
  }
  return screen;
}

PcScreen promptAfterQuit(PcScreen screen) {
  int lowest = cursorVisible(screen) ? screen.cursorRow : -1;
  for (int row = screen.rows - 1; row > lowest; --row) {
    bool drawn = false;
    for (int col = 0; col < screen.cols && !drawn; ++col) {
      drawn = showsSomething(screen, row * screen.cols + col);
    }
    if (drawn) lowest = row;
  }
  if (lowest < 0) lowest = screen.cursorRow;  // nothing drawn yet
  screen.cursorRow = static_cast<uint8_t>(lowest);
  screen.cursorCol = 0;
  return screen;
}

}  // namespace sharedHost
