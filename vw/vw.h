// The virtual window system: fifteen off-screen text windows and the screen
// window, with frames, titles and shadows, composed in z-order onto the
// screen. Handles 1–15 name windows, 0 the screen window. Rows and columns
// at this interface are 1-based; numeric arguments are 16-bit signed values
// and results are written through references.
//
// Nothing here fails loudly: an invalid handle or argument makes a call
// return without effect, and a query then leaves its results as they were.
// Only VwInit, VwCreate, VwMemoryNeeded, VwStart and VwOpen report a status
// (kVwOk = success). A handle is valid while its window is open: the screen
// window from VwInit to VwShutdown, the others from VwCreate to VwClose.
// Only VwRefresh draws the windows on the screen; the other calls change the
// window system's records and buffers (VwPrint and VwShutdown also ask the
// BIOS for a character and the cursor's shape).
//
// Colours are the PC's: a foreground 0–15, or 16–31 for that colour less 16,
// blinking; a background 0–7 (8–15 set the blink bit, which an adapter shows
// as blinking or as a bright background). Only the low bits of a larger or
// negative colour count. A colour is stored as given and mapped to
// monochrome (VwSetMono) as cells are written or drawn.
#pragma once

#include <stdint.h>

#include "console/text.h"

// --- Status codes ----------------------------------------------------------

constexpr int16_t kVwOk = 0;
// VwInit (and VwStart).
constexpr int16_t kVwInitBadDimension = 1;
constexpr int16_t kVwInitNoMemory = 2;
constexpr int16_t kVwInitTooLarge = 3;
// Starting again while running would orphan both blocks and, on a failure,
// leave the screen window's size out of step with its buffer.
constexpr int16_t kVwInitAlreadyRunning = 4;
// VwCreate (and VwOpen).
constexpr int16_t kVwCreateNoSlot = 1;
constexpr int16_t kVwCreateBadDimension = 2;
constexpr int16_t kVwCreateNoMemory = 3;
constexpr int16_t kVwCreateTooLarge = 4;
// Before VwInit entry 0 of the z-order list is free; a window put there
// would be drawn as the screen window.
constexpr int16_t kVwCreateNotRunning = 5;
// VwMemoryNeeded (and VwStart and VwOpen before they ask for memory).
constexpr int16_t kVwSizeRefused = -1;

// --- Window table and lifecycle --------------------------------------------

// Starts the window system on a screen of `rows` × `cols` (1–255 each): the
// screen window, handle 0, with a buffer of that size (cleared to blanks in
// light grey on black, its scroll flag on), and the composite buffer
// VwRefresh composes in, two DOS blocks of rows × cols cells. It measures the
// character cell for the cursor and takes video memory and the CRT status
// port from the BIOS data area. `status`: kVwOk; kVwInitAlreadyRunning
// before VwShutdown; kVwInitBadDimension for a size outside 1–255;
// kVwInitTooLarge when rows × cols cells (2 bytes each) and a paragraph's
// rounding pass 64 KiB; kVwInitNoMemory when DOS has not both blocks. On a
// failure nothing is kept and the system is not running.
void VwInit(int16_t rows, int16_t cols, int16_t& status);
// Stops the window system: every window closed and its block given back to
// DOS, the composite buffer too, and the hardware cursor set to an underline
// on the measured cell's bottom two scan lines. The screen keeps what the
// last VwRefresh drew. Before VwInit, and a second time, it gives back
// nothing more.
void VwShutdown();
// Opens a window with a buffer of `rows` × `cols` cells (1–255 each), shown
// in the screen rectangle from row `top`, column `left` to row `bottom`,
// column `right` (1–255 each, inclusive, bottom ≥ top and right ≥ left): its
// view has that size and place and shows the buffer from its first row and
// column. The rectangle is not checked against the screen or the buffer:
// what lies off the screen is cut, and view cells the buffer has not got show
// what lies beneath. The window starts on top of the z-order, cleared in
// light grey on black, its cursor at row 1, column 1 with no cursor size,
// scrolling off, with no frame, title or shadow, not hidden. `handle`: the
// lowest free one of 1–15, written as soon as there is one (so also when
// the size or the memory is then refused, though nothing opens). `status`:
// kVwOk; kVwCreateNotRunning before VwInit; kVwCreateNoSlot with fifteen
// windows open; kVwCreateBadDimension; kVwCreateTooLarge and
// kVwCreateNoMemory as for VwInit.
void VwCreate(int16_t rows, int16_t cols, int16_t top, int16_t left,
              int16_t bottom, int16_t right, int16_t& handle, int16_t& status);
// Closes a window: its buffer back to DOS, its handle free again. The screen
// window (0) is not closed here; VwShutdown does.
void VwClose(int16_t handle);
// Puts a window on top of the z-order, above every other. Not the screen
// window, which is always at the bottom.
void VwToFront(int16_t handle);
// The topmost window of the z-order, hidden ones included: 0 when only the
// screen window is open, and before VwInit.
void VwTopWindow(int16_t& handle);
// The bytes one window's buffer of `rows` × `cols` cells takes from DOS:
// 2 a cell and 16 for the block's paragraph. `status`: kVwOk, or
// kVwSizeRefused (and `bytes` 0) for a size outside 1–255 or cells of more
// than FFE0h bytes, too many for one block.
void VwMemoryNeeded(int16_t rows, int16_t cols, int32_t& bytes,
                    int16_t& status);
// Nonzero: colours are mapped to monochrome from now on, as each cell is
// written into a buffer and as frames, titles and shadows are drawn. A colour
// becomes light grey on black when its foreground ranks brighter than its
// background (black, blue, red, green, magenta, brown, cyan, light grey from
// dark up; an intense foreground above them all), black on light grey when
// darker, with its intensity and blink kept; black on black when they rank
// the same. 0: colours as they are. Cells already in a buffer keep what
// they have.
void VwSetMono(int16_t flag);

// --- Window text output ----------------------------------------------------

// Writes `text` into the window's buffer at its cursor, in its colour, the
// cursor moving on; a character in the last column wraps to the next row. On
// the last row a new row scrolls the buffer up one row when the window's
// scroll flag is on, else the cursor goes to column 1 of that same row. The
// control codes act: 7 (the bell) and 11 go to the BIOS teletype, which
// rings or writes 11's glyph at the hardware cursor on the screen; 8 goes
// back a column (not past the first); 9 writes blanks up to the next of
// columns 9, 17, 25, ... (in the last column: a new row); 10 goes down a row
// in the same column; 12 clears the buffer, the cursor staying; 13 goes to
// column 1. Every other byte is written as its character. Null characters
// (`text.chars`) write nothing. Apart from 7 and 11, nothing reaches the
// screen before VwRefresh.
void VwPrint(int16_t handle, Text text);
// VwPrint, then a new row as at the last column.
void VwPrintLine(int16_t handle, Text text);
// Fills the window's buffer with blanks in its colour; the cursor stays.
void VwClear(int16_t handle);
// The colour of what is written into the window from now on, and of the
// blanks that clearing, scrolling and inserting leave.
void VwColor(int16_t handle, int16_t foreground, int16_t background);
// The window's colour: a foreground 0–31 (16 and up blinking) and a
// background 0–7.
void VwGetColor(int16_t handle, int16_t& foreground, int16_t& background);
// Moves the window's cursor to buffer row `row` (1 to its rows) and column
// `col` (1 to its columns). A refused row changes nothing; a refused column
// keeps the new row.
void VwLocate(int16_t handle, int16_t row, int16_t col);
// The window's cursor, 1-based in its buffer.
void VwGetCursor(int16_t handle, int16_t& row, int16_t& col);
// The hardware cursor VwRefresh shows for this window, when it is the
// topmost shown and its cursor is in its view: `size` scan lines up from the
// cell's bottom, 0 for none. Taken as its low byte and cut to the measured
// cell height.
void VwSetCursorSize(int16_t handle, int16_t size);
void VwGetCursorSize(int16_t handle, int16_t& size);
// Nonzero: a new row on the buffer's last row scrolls it up; 0: the cursor
// stays on the last row. New windows start without, the screen window with.
void VwSetScroll(int16_t handle, int16_t flag);
// −1 when the window scrolls, 0 when not.
void VwGetScroll(int16_t handle, int16_t& flag);
// At the cursor, which stays: a blank in the window's colour, the rest of
// the row moving right one cell, its last cell lost.
void VwInsertChar(int16_t handle);
// At the cursor, which stays: the cell removed, the rest of the row moving
// left one cell and a blank coming in at its end.
void VwDeleteChar(int16_t handle);
// At the cursor's row, the cursor staying: a blank row, the rows from it on
// moving down one, the last row lost.
void VwInsertLine(int16_t handle);
// The cursor's row removed, the rows below moving up one and a blank row
// coming in at the bottom; the cursor stays.
void VwDeleteLine(int16_t handle);
// Copies every cell of one window's buffer into another's of exactly the
// same rows and columns (the screen window's too); buffers of other shapes,
// even of as many cells, are left alone. Cursors and colours stay.
void VwCopy(int16_t source, int16_t destination);

// --- Placement and decoration ----------------------------------------------

// The setters here refuse the screen window (0), whose view is the whole
// screen and which has no decoration, except VwSetViewOrigin and
// VwSetHidden; the queries answer for it too.

// Puts the view's top-left cell at screen row `row`, column `col` (1-based).
// Refused unless the view then ends before the screen's last row and column,
// which are kept for the frame's bottom and right lines.
void VwMove(int16_t handle, int16_t row, int16_t col);
// The view's size: `rows` and `cols` from 1 to the buffer's. Not checked
// against the screen: what lies off it is cut.
void VwSetView(int16_t handle, int16_t rows, int16_t cols);
// The buffer row and column (1-based) the view's top-left cell shows. The
// view must fit in the buffer from there; a column that does not fit keeps
// the new row.
void VwSetViewOrigin(int16_t handle, int16_t row, int16_t col);
// The frame drawn one cell outside the view on every side: `frameType` 0 for
// none, 1 single line, 2 double line, 3 double sides, 4 double top and
// bottom, 5–9 the caller's (VwSetFrame; until then character 0, which
// shows blank); others refused. Drawn only where the view leaves a row and
// a column free above and left of it, on a screen two rows and two columns
// larger than the view.
void VwBorder(int16_t handle, int16_t frameType, int16_t foreground,
              int16_t background);
// The title, its first 70 characters kept, on the row above the view from
// one column in, cut to the view's width less two; over the frame's top
// line, or without a frame over what lies there. An empty text removes it.
// Not drawn on a view in the screen's first row or narrower than three
// columns.
void VwTitle(int16_t handle, Text text, int16_t foreground, int16_t background);
// The shadow, one cell below and right of the framed window: a column right
// of the frame from the view's first row to the frame's bottom line, and a
// row below the frame from the view's first column to that column. Its
// character is the first of `shadow`: an empty text or "\0" removes it, and
// "\xFF" keeps the characters beneath, drawn in the shadow's colour. Drawn
// only with the frame, on a screen three rows and three columns larger than
// the view.
void VwShadow(int16_t handle, Text shadow, int16_t foreground,
              int16_t background);
// Nonzero: VwRefresh leaves the window out (its cursor too); 0: shows it.
// Hiding the screen window leaves under the windows what the composite
// buffer last held.
void VwSetHidden(int16_t handle, int16_t flag);
// Defines frame style 5–9 from exactly eight characters: the top-left
// corner, the top line, the top-right corner, the left and right sides, the
// bottom-left corner, the bottom line and the bottom-right corner. Styles 1–4
// and other lengths are refused. Windows of the style show it at the next
// VwRefresh.
void VwSetFrame(int16_t style, Text chars);

// The view's top-left cell on the screen, 1-based.
void VwGetPosition(int16_t handle, int16_t& row, int16_t& col);
// The view's rows and columns.
void VwGetView(int16_t handle, int16_t& rows, int16_t& cols);
// The buffer row and column the view starts at, 1-based.
void VwGetViewOrigin(int16_t handle, int16_t& row, int16_t& col);
// The buffer's rows and columns.
void VwGetSize(int16_t handle, int16_t& rows, int16_t& cols);
// The frame style (0 none) and its colours.
void VwGetBorder(int16_t handle, int16_t& frameType, int16_t& foreground,
                 int16_t& background);
// The title's length and colours, and as many of its characters as `text`
// holds, written over its first ones; `text`'s length does not change.
void VwGetTitle(int16_t handle, TextField text, int16_t& length,
                int16_t& foreground, int16_t& background);
// The shadow's character (0 none, FFh recolouring) into the first of
// `shadow`, when it has one, and its colours.
void VwGetShadow(int16_t handle, TextField shadow, int16_t& foreground,
                 int16_t& background);
// −1 when the window is hidden, 0 when shown.
void VwGetHidden(int16_t handle, int16_t& flag);
// The eight characters of frame style 5–9, in VwSetFrame's order, into a
// text of exactly eight; other styles and lengths are refused.
void VwGetFrame(int16_t style, TextField chars);

// --- Composition -----------------------------------------------------------

// Draws the screen: every window not hidden, from the bottom of the z-order
// up (the screen window first), as its view with frame, shadow and title,
// composed in the composite buffer and then copied whole to video memory.
// The hardware cursor goes to the topmost window drawn (the screen window
// when none is), with its shape, or is hidden when that window has no
// cursor size or its cursor is outside its view. Does nothing before
// VwInit and after VwShutdown.
void VwRefresh();
// Nonzero: VwRefresh copies one cell per display retrace, with interrupts
// off from the wait to the write, so that a CGA shows no snow; a status
// port that never shows a retrace gets the rest in one copy. 0: one copy.
void VwSetSnow(int16_t flag);

// --- Display detection -----------------------------------------------------

// DisplayType's adapter codes ...
constexpr int16_t kAdapterMda = 1;
constexpr int16_t kAdapterHercules = 2;
constexpr int16_t kAdapterCga = 3;
constexpr int16_t kAdapterEga = 4;
constexpr int16_t kAdapterMcga = 5;
constexpr int16_t kAdapterVga = 6;
// ... and display codes.
constexpr int16_t kDisplayColour = 0;
constexpr int16_t kDisplayMono = 1;

// The display adapter and whether its display is colour or monochrome: from
// the BIOS's display combination where it has the call, else from an EGA
// BIOS, else from the CRT controller's port (3D4h: a CGA); a monochrome
// port is a Hercules card when status bit 7 moves within two timer ticks,
// an MDA when not (a bounded wait, for a port that never answers). Always
// writes both.
void DisplayType(int16_t& adapter, int16_t& display);

// --- Memory-aware entry points (module VWSQ) -------------------------------

// The heap holds all free memory (services.h), so these give DOS what the
// window system is about to ask for first, then call it. Given back, the
// memory stays with DOS even when the call then fails.

// VwInit, after twice VwMemoryNeeded's bytes (the screen window's buffer and
// the composite buffer) have gone from the heap. A size VwMemoryNeeded
// refuses gives kVwSizeRefused, and nothing is done.
void VwStart(int16_t rows, int16_t cols, int16_t& status);
// VwCreate, after VwMemoryNeeded's bytes for the buffer have gone from the
// heap. A size VwMemoryNeeded refuses gives kVwSizeRefused, and nothing is
// done.
void VwOpen(int16_t rows, int16_t cols, int16_t top, int16_t left,
            int16_t bottom, int16_t right, int16_t& handle, int16_t& status);
