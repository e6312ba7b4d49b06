// The machine's memory map, with the record of which screen cells the
// program wrote and the screen as its host sees it. The processor and the
// news from the host are processor.cpp's, the ports ports.cpp's.
#include <string.h>

#include "machine/emulated/pc_state.h"

#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "cells are little-endian: character in the low byte"
#endif

namespace {

// 1 MiB plus the 64 KiB that FFFF:FFFF reaches past it, held as words so
// that cells can be addressed without breaking aliasing rules.
constexpr uint32_t kBackingBytes = 0x110000;
alignas(16) uint16_t memoryWords[kBackingBytes / 2];
// Static storage starts as zeros, and nothing reaches the memory map before
// the first power-on: that one need not clear it. Clearing it would touch
// every page of it, most of which the program never uses, each a page
// fault before the first frame.
bool poweredOnBefore = false;

uint32_t linear(uint16_t segment, uint16_t offset) {
  return (static_cast<uint32_t>(segment) << 4) + offset;
}

uint8_t* memoryBytes() { return reinterpret_cast<uint8_t*>(memoryWords); }

// A string instruction's offset is 16 bits: a block move or fill stops at
// the end of its segment instead of running past the memory map.
uint32_t cellBytesInSegment(uint16_t offset, uint16_t count) {
  uint32_t room = (0x10000u - offset) & ~1u;
  uint32_t bytes = static_cast<uint32_t>(count) * 2;
  return bytes < room ? bytes : room;
}

// Where a text page can be: from B000:0000 to the end of B800:7FFF.
constexpr uint32_t kVideoFirst = static_cast<uint32_t>(kMonoVideoSegment) << 4;
constexpr uint32_t kVideoEnd =
    (static_cast<uint32_t>(kColourVideoSegment) << 4) + 0x8000;

// Most writes go to window buffers in conventional memory: they are told
// apart here, in line, before the BIOS is asked where the screen is.
inline void noteWrite(uint32_t first, uint32_t bytes) {
  if (first >= kVideoEnd || first + bytes <= kVideoFirst) return;
  pcNoteWrite(first, bytes);
}

// Rows are short (a window's width at most): they are copied and filled
// sixty-four and then sixteen bytes at a time, the last sixteen again over
// the end of the run (the same bytes twice) where the run is no whole
// number of them, and shorter runs in two overlapping pieces. A loop that
// sets up vectors, or a call of memmove, would cost more than the cells.
inline void copyRun(uint8_t* to, const uint8_t* from, uint32_t bytes) {
  if (bytes >= 16) {
    uint32_t j = 0;
    for (; j + 64 <= bytes; j += 64) memcpy(to + j, from + j, 64);
    for (; j + 16 < bytes; j += 16) memcpy(to + j, from + j, 16);
    memcpy(to + bytes - 16, from + bytes - 16, 16);
  } else if (bytes >= 8) {
    memcpy(to, from, 8);
    memcpy(to + bytes - 8, from + bytes - 8, 8);
  } else if (bytes >= 4) {
    memcpy(to, from, 4);
    memcpy(to + bytes - 4, from + bytes - 4, 4);
  } else if (bytes >= 2) {
    memcpy(to, from, 2);
  }
}

// The same from eight copies of one cell, for a run of whole cells.
inline void fillRun(uint8_t* to, const uint16_t (&eight)[8], uint32_t bytes) {
  if (bytes < 16) {
    copyRun(to, reinterpret_cast<const uint8_t*>(eight), bytes);
    return;
  }
  uint32_t j = 0;
  for (; j + 64 <= bytes; j += 64) {
    for (uint32_t k = 0; k < 64; k += 16) memcpy(to + j + k, eight, 16);
  }
  for (; j + 16 < bytes; j += 16) memcpy(to + j, eight, 16);
  memcpy(to + bytes - 16, eight, 16);
}

inline void storeCells(uint16_t* p, uint16_t cell, uint32_t count) {
  uint16_t eight[8];
  for (uint16_t& c : eight) c = cell;
  fillRun(reinterpret_cast<uint8_t*>(p), eight, count * 2);
}

// Cells stored from `offset` on: as words where the address is even, as
// the window system's cells always are; byte by byte at an odd offset, so
// that it writes exactly where it says.
inline void fillBytes(uint16_t segment, uint16_t offset, uint16_t cell,
                      uint32_t bytes) {
  if ((offset & 1) == 0) {
    storeCells(pcCells(segment, offset), cell, bytes / 2);
    return;
  }
  uint8_t* p = pcBytes(segment, offset);
  for (uint32_t i = 0; i < bytes; i += 2) {
    p[i] = static_cast<uint8_t>(cell);
    p[i + 1] = static_cast<uint8_t>(cell >> 8);
  }
}

// Row i of a rectangle starts at offset + i × pitch; the rows stop before
// the first that would start past the end of the segment.
inline uint32_t rowsInSegment(uint16_t offset, uint16_t pitch, uint16_t rows) {
  if (rows == 0 || pitch == 0) return rows;
  uint32_t fit = (0xFFFFu - offset) / pitch + 1;
  return rows < fit ? rows : fit;
}

// The bytes from a rectangle's first cell to the end of its last row.
inline uint32_t spanOf(uint16_t pitch, uint16_t count, uint32_t rows) {
  return rows == 0 ? 0 : (rows - 1) * pitch + static_cast<uint32_t>(count) * 2;
}

// True when every row of a rectangle lies whole inside its segment, at an
// even address: its cells can be reached as words.
inline bool wordRows(uint16_t offset, uint16_t pitch, uint16_t count,
                     uint16_t rows) {
  return ((offset | pitch) & 1) == 0 &&
         offset + spanOf(pitch, count, rows) <= 0x10000u;
}

// The writes to a rectangle: one look at its whole span, and row by row
// only when that reaches video memory, where the cells between its rows
// must not count as written.
inline void noteRows(uint16_t segment, uint16_t offset, uint16_t pitch,
                     uint16_t count, uint32_t rows) {
  uint32_t first = linear(segment, offset);
  if (first >= kVideoEnd || first + spanOf(pitch, count, rows) <= kVideoFirst) {
    return;
  }
  uint32_t at = offset;
  for (uint32_t i = 0; i < rows; ++i, at += pitch) {
    uint16_t row = static_cast<uint16_t>(at);
    pcNoteWrite(linear(segment, row), cellBytesInSegment(row, count));
  }
}

// Rectangles whose rows reach the end of their segment (and fills at odd
// addresses) row by row as single runs, out of the way of the common case.
[[gnu::noinline]] void moveRowsOneByOne(uint16_t dstSegment, uint16_t dstOffset,
                                        uint16_t dstPitch, uint16_t srcSegment,
                                        uint16_t srcOffset, uint16_t srcPitch,
                                        uint16_t count, uint16_t rows) {
  uint32_t n = rowsInSegment(dstOffset, dstPitch, rows);
  uint32_t fromRows = rowsInSegment(srcOffset, srcPitch, rows);
  if (fromRows < n) n = fromRows;
  for (uint32_t i = 0; i < n; ++i) {
    pcMoveCells(dstSegment, static_cast<uint16_t>(dstOffset + i * dstPitch),
                srcSegment, static_cast<uint16_t>(srcOffset + i * srcPitch),
                count);
  }
}

[[gnu::noinline]] void fillRowsOneByOne(uint16_t segment, uint16_t offset,
                                        uint16_t pitch, uint16_t cell,
                                        uint16_t count, uint16_t rows) {
  uint32_t n = rowsInSegment(offset, pitch, rows);
  for (uint32_t i = 0; i < n; ++i) {
    pcFillCells(segment, static_cast<uint16_t>(offset + i * pitch), cell,
                count);
  }
}

// Fills wider than a column, kept apart so that a column's fill stays
// short.
[[gnu::noinline]] void fillRows(uint16_t segment, uint16_t offset,
                                uint16_t pitch, uint16_t cell, uint16_t count,
                                uint16_t rows) {
  if (!wordRows(offset, pitch, count, rows)) {
    fillRowsOneByOne(segment, offset, pitch, cell, count, rows);
    return;
  }
  uint16_t eight[8];
  for (uint16_t& c : eight) c = cell;
  uint8_t* row = pcBytes(segment, offset);
  const uint32_t bytes = static_cast<uint32_t>(count) * 2;
  for (uint16_t i = 0; i < rows; ++i, row += pitch) fillRun(row, eight, bytes);
  noteRows(segment, offset, pitch, count, rows);
}

[[gnu::noinline]] void readRowsOneByOne(uint16_t* cells, uint16_t segment,
                                        uint16_t offset, uint16_t pitch,
                                        uint16_t count, uint16_t rows) {
  uint32_t n = rowsInSegment(offset, pitch, rows);
  for (uint32_t i = 0; i < n; ++i, cells += count) {
    uint16_t row = static_cast<uint16_t>(offset + i * pitch);
    memmove(cells, pcBytes(segment, row), cellBytesInSegment(row, count));
  }
}

[[gnu::noinline]] void writeRowsOneByOne(uint16_t segment, uint16_t offset,
                                         uint16_t pitch, const uint16_t* cells,
                                         uint16_t count, uint16_t rows) {
  uint32_t n = rowsInSegment(offset, pitch, rows);
  for (uint32_t i = 0; i < n; ++i, cells += count) {
    uint16_t row = static_cast<uint16_t>(offset + i * pitch);
    const uint32_t bytes = cellBytesInSegment(row, count);
    memmove(pcBytes(segment, row), cells, bytes);
    noteWrite(linear(segment, row), bytes);
  }
}

}  // namespace

void memoryPowerOn() {
  if (poweredOnBefore) memset(memoryWords, 0, sizeof memoryWords);
  poweredOnBefore = true;
}

uint8_t* pcBytes(uint16_t segment, uint16_t offset) {
  return memoryBytes() + linear(segment, offset);
}

uint16_t* pcCells(uint16_t segment, uint16_t offset) {
  return memoryWords + (linear(segment, offset) >> 1);
}

uint8_t pcPeekByte(uint16_t segment, uint16_t offset) {
  return *pcBytes(segment, offset);
}

uint16_t pcPeekWord(uint16_t segment, uint16_t offset) {
  const uint8_t* p = pcBytes(segment, offset);
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

void pcPokeByte(uint16_t segment, uint16_t offset, uint8_t value) {
  *pcBytes(segment, offset) = value;
  noteWrite(linear(segment, offset), 1);
}

void pcPokeWord(uint16_t segment, uint16_t offset, uint16_t value) {
  uint8_t* p = pcBytes(segment, offset);
  p[0] = static_cast<uint8_t>(value);
  p[1] = static_cast<uint8_t>(value >> 8);
  noteWrite(linear(segment, offset), 2);
}

void pcMoveCells(uint16_t dstSegment, uint16_t dstOffset, uint16_t srcSegment,
                 uint16_t srcOffset, uint16_t count) {
  uint16_t higher = dstOffset > srcOffset ? dstOffset : srcOffset;
  uint32_t bytes = cellBytesInSegment(higher, count);
  memmove(pcBytes(dstSegment, dstOffset), pcBytes(srcSegment, srcOffset),
          bytes);
  noteWrite(linear(dstSegment, dstOffset), bytes);
}

void pcFillCells(uint16_t segment, uint16_t offset, uint16_t cell,
                 uint16_t count) {
  uint32_t bytes = cellBytesInSegment(offset, count);
  fillBytes(segment, offset, cell, bytes);
  noteWrite(linear(segment, offset), bytes);
}

void pcMoveCellRows(uint16_t dstSegment, uint16_t dstOffset, uint16_t dstPitch,
                    uint16_t srcSegment, uint16_t srcOffset, uint16_t srcPitch,
                    uint16_t count, uint16_t rows) {
  const uint32_t to = linear(dstSegment, dstOffset);
  const uint32_t from = linear(srcSegment, srcOffset);
  if (dstOffset + spanOf(dstPitch, count, rows) > 0x10000u ||
      srcOffset + spanOf(srcPitch, count, rows) > 0x10000u ||
      (to < from + spanOf(srcPitch, count, rows) &&
       from < to + spanOf(dstPitch, count, rows))) {
    // Rows at the end of a segment, or the two rectangles overlap: row by
    // row as single block moves.
    moveRowsOneByOne(dstSegment, dstOffset, dstPitch, srcSegment, srcOffset,
                     srcPitch, count, rows);
    return;
  }
  uint8_t* target = pcBytes(dstSegment, dstOffset);
  const uint8_t* source = pcBytes(srcSegment, srcOffset);
  const uint32_t bytes = static_cast<uint32_t>(count) * 2;
  for (uint16_t i = 0; i < rows; ++i, target += dstPitch, source += srcPitch) {
    copyRun(target, source, bytes);
  }
  noteRows(dstSegment, dstOffset, dstPitch, count, rows);
}

void pcFillCellRows(uint16_t segment, uint16_t offset, uint16_t pitch,
                    uint16_t cell, uint16_t count, uint16_t rows) {
  if (count != 1 || !wordRows(offset, pitch, count, rows)) {
    fillRows(segment, offset, pitch, cell, count, rows);
    return;
  }
  // A column (a frame's side): one store a row.
  uint16_t* row = pcCells(segment, offset);
  for (uint16_t i = 0; i < rows; ++i, row += pitch / 2) *row = cell;
  noteRows(segment, offset, pitch, 1, rows);
}

void pcReadCellRows(uint16_t* cells, uint16_t segment, uint16_t offset,
                    uint16_t pitch, uint16_t count, uint16_t rows) {
  if (offset + spanOf(pitch, count, rows) > 0x10000u) {
    readRowsOneByOne(cells, segment, offset, pitch, count, rows);
    return;
  }
  const uint8_t* row = pcBytes(segment, offset);
  const uint32_t bytes = static_cast<uint32_t>(count) * 2;
  for (uint16_t i = 0; i < rows; ++i, row += pitch, cells += count) {
    copyRun(reinterpret_cast<uint8_t*>(cells), row, bytes);
  }
}

void pcWriteCellRows(uint16_t segment, uint16_t offset, uint16_t pitch,
                     const uint16_t* cells, uint16_t count, uint16_t rows) {
  if (offset + spanOf(pitch, count, rows) > 0x10000u) {
    writeRowsOneByOne(segment, offset, pitch, cells, count, rows);
    return;
  }
  uint8_t* row = pcBytes(segment, offset);
  const uint32_t bytes = static_cast<uint32_t>(count) * 2;
  for (uint16_t i = 0; i < rows; ++i, row += pitch, cells += count) {
    copyRun(row, reinterpret_cast<const uint8_t*>(cells), bytes);
  }
  noteRows(segment, offset, pitch, count, rows);
}

// Out of line: the callers first rule out the writes that miss video memory.
[[gnu::noinline]] void pcNoteWrite(uint32_t first, uint32_t bytes) {
  if (first >= kVideoEnd || first + bytes <= kVideoFirst) return;
  uint32_t page = linear(biosVideoSegment(), 0);
  uint32_t pageBytes =
      static_cast<uint32_t>(biosScreenRows()) * biosScreenCols() * 2;
  if (bytes == 0 || first >= page + pageBytes || first + bytes <= page) return;
  pc.screenChanged = true;
  if (pc.allTouched) return;
  uint32_t from = first > page ? first - page : 0;
  uint32_t to = first + bytes - page;
  if (to > pageBytes) to = pageBytes;
  uint32_t firstCell = from / 2;
  uint32_t endCell = (to + 1) / 2;
  memset(pc.touched + firstCell, 1, endCell - firstCell);
  if (firstCell == 0 && endCell * 2 >= pageBytes) pc.allTouched = true;
}

PcScreen pcScreen() {
  PcScreen s;
  s.cells = pcCells(biosVideoSegment(), 0);
  s.rows = biosScreenRows();
  s.cols = biosScreenCols();
  s.mono = pcPeekByte(kBiosDataSegment, kBdaVideoMode) == kModeMono80;
  s.touched = pc.touched;
  uint16_t position = pcPeekWord(kBiosDataSegment, kBdaCursorPos);
  s.cursorRow = static_cast<uint8_t>(position >> 8);
  s.cursorCol = static_cast<uint8_t>(position);
  s.cursorShape = pcPeekWord(kBiosDataSegment, kBdaCursorShape);
  s.charHeight = pcPeekByte(kBiosDataSegment, kBdaCharHeight);
  return s;
}

bool pcTakeScreenChanged() {
  bool changed = pc.screenChanged;
  pc.screenChanged = false;
  return changed;
}

void pcForgetTouched() {
  memset(pc.touched, 0, sizeof pc.touched);
  pc.allTouched = false;
}
