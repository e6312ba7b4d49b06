// Module WEXPLODE: a window opens by growing from its centre cell.

#include "effects/effects.h"
#include "vw/vw.h"

// Grows the view two rows and four columns a frame, keeping it centred, and
// ends on exactly the size and place the window had on entry. The window
// system refuses what it cannot do (handle 0, a bad handle), so the loop
// still ends: the queries then leave the start values, and nothing moves.
void ExplodeWindow(int16_t handle) {
  int16_t row0 = 0;  // view's screen position on entry
  int16_t col0 = 0;
  int16_t rows0 = 0;  // view's size on entry
  int16_t cols0 = 0;
  VwGetPosition(handle, row0, col0);
  VwGetView(handle, rows0, cols0);

  // VwCreate may give a view more rows or columns than the buffer has, and
  // VwSetView would refuse to set it back after the first shrunken frame:
  // such a window is shown as it is.
  int16_t bufferRows = 0;
  int16_t bufferCols = 0;
  VwGetSize(handle, bufferRows, bufferCols);
  if (rows0 > bufferRows || cols0 > bufferCols) {
    VwRefresh();
    return;
  }

  int16_t curRows = 1;
  int16_t curCols = 1;
  int16_t curRow = static_cast<int16_t>(row0 + rows0 / 2);
  int16_t curCol = static_cast<int16_t>(col0 + cols0 / 2);

  do {
    VwSetView(handle, curRows, curCols);
    VwMove(handle, curRow, curCol);
    VwRefresh();
    if (row0 < curRow) {
      --curRow;
      curRows = static_cast<int16_t>(curRows + 2);
      if (curRows > rows0) curRows = rows0;
    }
    // Two column steps a frame: the width grows twice as fast as the height,
    // as a text cell is about twice as tall as it is wide.
    for (int step = 0; step < 2; ++step) {
      if (col0 < curCol) {
        --curCol;
        curCols = static_cast<int16_t>(curCols + 2);
        if (curCols > cols0) curCols = cols0;
      }
    }
  } while (!(curRow == row0 && curCol == col0));

  // The last loop frame may still be a little narrow.
  VwSetView(handle, rows0, cols0);
  VwMove(handle, row0, col0);
  VwRefresh();
}
