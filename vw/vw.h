// The virtual window system: fifteen off-screen text windows and the screen
// window, with frames, titles and shadows, composed in z-order onto the
// screen. Handles 1–15 name windows, 0 the screen window. Rows and columns
// at this interface are 1-based; numeric arguments are 16-bit signed values
// and results are written through references.
//
// Nothing here fails loudly: an invalid handle or argument makes a call
// return without effect. Only VwInit, VwCreate, VwMemoryNeeded, VwStart and
// VwOpen report a status (kVwOk = success).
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

void VwInit(int16_t rows, int16_t cols, int16_t& status);
void VwShutdown();
void VwCreate(int16_t rows, int16_t cols, int16_t top, int16_t left,
              int16_t bottom, int16_t right, int16_t& handle, int16_t& status);
void VwClose(int16_t handle);
void VwToFront(int16_t handle);
void VwTopWindow(int16_t& handle);
void VwMemoryNeeded(int16_t rows, int16_t cols, int32_t& bytes,
                    int16_t& status);
void VwSetMono(int16_t flag);

// --- Window text output ----------------------------------------------------

void VwPrint(int16_t handle, Text text);
void VwPrintLine(int16_t handle, Text text);
void VwClear(int16_t handle);
void VwColor(int16_t handle, int16_t foreground, int16_t background);
void VwGetColor(int16_t handle, int16_t& foreground, int16_t& background);
void VwLocate(int16_t handle, int16_t row, int16_t col);
void VwGetCursor(int16_t handle, int16_t& row, int16_t& col);
void VwSetCursorSize(int16_t handle, int16_t size);
void VwGetCursorSize(int16_t handle, int16_t& size);
void VwSetScroll(int16_t handle, int16_t flag);
void VwGetScroll(int16_t handle, int16_t& flag);
void VwInsertChar(int16_t handle);
void VwDeleteChar(int16_t handle);
void VwInsertLine(int16_t handle);
void VwDeleteLine(int16_t handle);
void VwCopy(int16_t source, int16_t destination);

// --- Placement and decoration ----------------------------------------------

void VwMove(int16_t handle, int16_t row, int16_t col);
void VwSetView(int16_t handle, int16_t rows, int16_t cols);
void VwSetViewOrigin(int16_t handle, int16_t row, int16_t col);
void VwBorder(int16_t handle, int16_t frameType, int16_t foreground,
              int16_t background);
void VwTitle(int16_t handle, Text text, int16_t foreground, int16_t background);
void VwShadow(int16_t handle, Text shadow, int16_t foreground,
              int16_t background);
void VwSetHidden(int16_t handle, int16_t flag);
void VwSetFrame(int16_t style, Text chars);

void VwGetPosition(int16_t handle, int16_t& row, int16_t& col);
void VwGetView(int16_t handle, int16_t& rows, int16_t& cols);
void VwGetViewOrigin(int16_t handle, int16_t& row, int16_t& col);
void VwGetSize(int16_t handle, int16_t& rows, int16_t& cols);
void VwGetBorder(int16_t handle, int16_t& frameType, int16_t& foreground,
                 int16_t& background);
void VwGetTitle(int16_t handle, TextField text, int16_t& length,
                int16_t& foreground, int16_t& background);
void VwGetShadow(int16_t handle, TextField shadow, int16_t& foreground,
                 int16_t& background);
void VwGetHidden(int16_t handle, int16_t& flag);
void VwGetFrame(int16_t style, TextField chars);

// --- Composition -----------------------------------------------------------

void VwRefresh();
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

void DisplayType(int16_t& adapter, int16_t& display);

// --- Memory-aware entry points (module VWSQ) -------------------------------

void VwStart(int16_t rows, int16_t cols, int16_t& status);
void VwOpen(int16_t rows, int16_t cols, int16_t top, int16_t left,
            int16_t bottom, int16_t right, int16_t& handle, int16_t& status);
