// Where the cursor and the shell's prompt go: arithmetic on the PC screen
// and on what the terminal reports, free of the terminal so that tests can
// call it.
#pragma once

#include <stdint.h>

#include "machine/emulated/emulated_machine.h"

namespace sharedHost {

struct CellPosition {
  uint8_t row;
  uint8_t col;
};

// The cursor the program starts with on a screen of rows × cols: where the
// terminal reported it (`known`, 1-based, clamped into the screen), else the
// start of the last row.
CellPosition startCursor(bool known, uint16_t reportedRow, uint16_t reportedCol,
                         uint8_t rows, uint8_t cols);

// The console's cursor after a launched command, from the terminal's
// report (`known`, 1-based) on a screen of screenRows × screenCols and a
// terminal of termRows. Not known: the start of the row above the last, so
// that nothing scrolls.
struct AfterCommand {
  CellPosition cursor;
  // The command's output reached the screen's last row: the terminal takes
  // the line end itself ("\r\n"), and the console finds its cursor at the
  // start of the row above the last, where its own scroll would have put it.
  bool lineEnd;
  // With lineEnd: the terminal row (0-based) where the cursor went.
  int outputRow;
};
AfterCommand cursorAfterCommand(bool known, uint16_t reportedRow,
                                uint16_t reportedCol, int screenRows,
                                int screenCols, int termRows);

// The hardware cursor is switched on (bit 5 of its start line clear).
bool cursorVisible(const PcScreen& screen);

// True when a cell the program wrote shows something: a glyph, or a
// background other than black (reverse video included).
bool showsSomething(const PcScreen& screen, int index);

// True when the program wrote any cell.
bool anyTouched(const PcScreen& screen);

// On a terminal taller than the screen a command's output may end below
// the screen's last row (`outputRow`, -1 when it did not): the prompt then
// follows that output, not the console cursor above it. The cursor of the
// screen returned is where the prompt's line end starts from.
PcScreen belowCommandOutput(PcScreen screen, int outputRow);

// A quit from outside comes at no particular moment: the hardware cursor
// may stand inside a window, or hidden wherever the last refresh left it.
// The screen returned has its cursor at column 0 of the lowest row that
// shows something or holds the visible cursor, so that the shell's prompt
// goes below everything the program drew.
PcScreen promptAfterQuit(PcScreen screen);

}  // namespace sharedHost
