// Video memory owned by a test or a fuzz target, shown to the renderer as
// the machine's screen (pcScreen) would be.
#pragma once

#include <stdint.h>

#include <algorithm>
#include <string>
#include <vector>

#include "machine/emulated/emulated_machine.h"

struct OwnedScreen {
  int rows = 25;
  int cols = 80;
  std::vector<uint16_t> cells = std::vector<uint16_t>(25 * 80, kBlankCell);
  std::vector<uint8_t> touched = std::vector<uint8_t>(25 * 80, 0);
  bool mono = false;
  uint8_t cursorRow = 0;
  uint8_t cursorCol = 0;
  uint16_t cursorShape = kCursorOff;
  uint8_t charHeight = 16;

  // A blank screen of a new size that the program has not written yet.
  void layOut(int newRows, int newCols) {
    rows = newRows;
    cols = newCols;
    cells.assign(static_cast<size_t>(rows * cols), kBlankCell);
    touched.assign(cells.size(), 0);
  }
  // The program writes `text` in `attr` from (row, col).
  void put(int row, int col, const std::string& text, uint8_t attr) {
    for (size_t i = 0; i < text.size(); ++i) {
      const size_t index = static_cast<size_t>(row * cols + col) + i;
      cells[index] =
          static_cast<uint16_t>(attr << 8 | static_cast<uint8_t>(text[i]));
      touched[index] = 1;
    }
  }
  void touchAll() { std::fill(touched.begin(), touched.end(), 1); }
  PcScreen view() const {
    PcScreen screen{};
    screen.cells = cells.data();
    screen.rows = static_cast<uint8_t>(rows);
    screen.cols = static_cast<uint8_t>(cols);
    screen.mono = mono;
    screen.touched = touched.data();
    screen.cursorRow = cursorRow;
    screen.cursorCol = cursorCol;
    screen.cursorShape = cursorShape;
    screen.charHeight = charHeight;
    return screen;
  }
};
