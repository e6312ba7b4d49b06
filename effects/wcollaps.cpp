// Module WCOLLAPS: a window closes by shrinking into its centre cell.

#include "effects/effects.h"
#include "vw/vw.h"

// Shrinks the view two rows and four columns a frame towards its centre,
// then closes the window. The centre-cell state is never drawn: the last
// refresh already shows the screen without the window.
void CollapseWindow(int16_t handle) {
  int16_t row = 0;  // view's screen position, moving towards the centre
  int16_t col = 0;
  int16_t rows = 0;  // view's size, shrinking
  int16_t cols = 0;
  VwGetPosition(handle, row, col);
  VwGetView(handle, rows, cols);

  const int16_t targetRow = static_cast<int16_t>(row + rows / 2);
  const int16_t targetCol = static_cast<int16_t>(col + cols / 2);

  do {
    VwSetView(handle, rows, cols);
    VwMove(handle, row, col);
    VwRefresh();
    if (targetRow > row) {
      ++row;
      rows = static_cast<int16_t>(rows - 2);
      if (rows < 1) rows = 1;
    }
    for (int step = 0; step < 2; ++step) {
      if (targetCol > col) {
        ++col;
        cols = static_cast<int16_t>(cols - 2);
        if (cols < 1) cols = 1;
      }
    }
  } while (!(row == targetRow && col == targetCol));

  VwClose(handle);
  VwRefresh();
}
