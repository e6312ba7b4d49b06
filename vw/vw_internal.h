// The window system's state and the routines its parts share. Not for use
// outside vw/ (tests excepted).
#pragma once

#include <stdint.h>

#include "vw/vw.h"

namespace vwInternal {

constexpr uint8_t kRecordCount = 16;  // the screen window and fifteen windows
constexpr uint8_t kEndOfList = 255;   // z-order terminator
constexpr uint8_t kTitleMax = 70;
constexpr uint8_t kFrameStyles = 9;  // 1–4 built in, 5–9 defined by callers
constexpr uint8_t kFirstUserStyle = 5;
constexpr uint8_t kFrameChars = 8;  // characters in one frame style
constexpr uint8_t kHiddenFlag = 255;
constexpr uint8_t kShadowRecolour = 255;  // shadow keeps the characters beneath

// Positions in a frame style.
enum FramePart : uint8_t {
  kTopLeft,
  kTop,
  kTopRight,
  kLeft,
  kRight,
  kBottomLeft,
  kBottom,
  kBottomRight
};

// One window. Positions are 0-based; the fields keep the record's fixed order.
struct WindowRecord {
  uint8_t cols;    // buffer width (row stride)
  uint8_t rows;    // buffer height
  uint8_t attr;    // text colour, unmapped
  uint8_t curRow;  // cursor in the buffer
  uint8_t curCol;
  uint8_t cursorSize;  // scan lines from the cell's bottom; 0 = no cursor
  uint16_t buffer;     // segment of the buffer block
  uint8_t viewCols;    // view size
  uint8_t viewRows;
  uint8_t viewTop;  // first buffer row and column shown
  uint8_t viewLeft;
  uint8_t screenRow;  // screen position of the view's top-left cell
  uint8_t screenCol;
  uint8_t frameType;  // 0 = none, 1–9 = frame table entry
  uint8_t frameAttr;
  uint8_t titleLen;  // 0 = no title
  uint8_t title[kTitleMax];
  uint8_t titleAttr;
  uint8_t shadowChar;  // 0 = none, 255 = recolour only
  uint8_t shadowAttr;
  uint8_t hidden;      // 255 = skipped by VwRefresh
  uint8_t autoScroll;  // a newline on the last row scrolls
};

// The window system's globals. The window records and the in-use table
// start all zero and make up most of the state: they are static members,
// objects of their own that go with the program's zeroed data instead of
// taking room in its file.
struct VwState {
  uint8_t colorMode;         // 0: MapAttribute maps to monochrome
  uint8_t snowCheck;         // wait for retrace before each cell copied
  uint8_t luminanceRank[8];  // brightness rank of base colours 0–7
  uint8_t scanLines;         // character cell height, from DetectScanLines
  uint8_t frameTable[kFrameStyles][kFrameChars];
  uint16_t compositeSegment;  // the composite buffer
  uint16_t statusPort;        // CRT status register
  uint16_t videoSegment;      // text video memory page 0
  static uint8_t inUse[kRecordCount];
  uint8_t zOrder[kRecordCount];  // bottom first, then kEndOfList
  static WindowRecord windows[kRecordCount];
};

extern VwState vw;

// Puts every global back to its start-of-program value (tests use it for a
// fresh program).
void VwResetState();

// Shared rules.
bool CheckDimension(int16_t value);
WindowRecord* ResolveHandle(int16_t handle);
uint8_t PackColor(int16_t foreground, int16_t background);
void UnpackColor(uint8_t attr, int16_t& foreground, int16_t& background);
uint8_t MapAttribute(uint8_t attr);
void ClearBuffer(WindowRecord& w);

// Cells of a DOS block (a window buffer or the composite buffer), numbered
// from the block's start. VwInit and VwCreate refuse a block that would not
// fit in one segment from its start; even so the core never forms a pointer
// into one: every access goes through the machine's far operations, with the
// address normalised per access and long runs split, so no run crosses the
// end of a segment whatever the index.
uint16_t BlockCell(uint16_t block, uint32_t index);
void PutBlockCell(uint16_t block, uint32_t index, uint16_t cell);
void FillBlockCells(uint16_t block, uint32_t index, uint16_t cell,
                    uint32_t count);
// Overlapping runs (the same block) are moved as memmove would.
void MoveBlockCells(uint16_t toBlock, uint32_t toIndex, uint16_t fromBlock,
                    uint32_t fromIndex, uint32_t count);

// Text output.
void PutChar(WindowRecord& w, uint8_t ch);
void PutString(WindowRecord& w, Text text);
void NewLine(WindowRecord& w);

// Composition and detection.
void DrawWindow(const WindowRecord& w);
void DetectScanLines();

}  // namespace vwInternal
