// The PC the core runs on: a 1 MiB real-mode memory map with DOS's memory
// manager, the BIOS video and keyboard services, the DOS services, the
// 18.2 Hz tick and key-down events. Everything here is what every machine
// below the core gives it: the real PC (machine/dos) and the emulated one
// (machine/emulated), whose screen, keyboard and clock come from a host.
// What only one machine offers the code that starts it or stands behind it
// is in that machine's own header (dos_machine.h, emulated_machine.h), which
// the core never sees.
//
// On the emulated PC everything runs on one thread: the machine asks its
// host for news (ticks, keys) whenever the program polls the keyboard, reads
// the CRT status port or waits, and that is when the timer and keyboard
// interrupt handlers run. On a real PC they run when the hardware says so.
#pragma once

#include <stdint.h>

// ---------------------------------------------------------------------------
// Fixed places of the PC.

// Conventional memory ends where video memory begins.
constexpr uint16_t kConventionalTop = 0xA000;
// Text video memory page 0: monochrome adapter, colour adapter.
constexpr uint16_t kMonoVideoSegment = 0xB000;
constexpr uint16_t kColourVideoSegment = 0xB800;

// BIOS data area, segment 0040h.
constexpr uint16_t kBiosDataSegment = 0x0040;
constexpr uint16_t kBdaVideoMode = 0x0049;   // byte: current video mode
constexpr uint16_t kBdaScreenCols = 0x004A;  // word: columns per row
constexpr uint16_t kBdaCursorPos =
    0x0050;  // word: page 0 cursor, col lo, row hi
constexpr uint16_t kBdaCursorShape =
    0x0060;                                  // word: end line lo, start line hi
constexpr uint16_t kBdaCrtcPort = 0x0063;    // word: CRT controller base port
constexpr uint16_t kBdaTimerTicks = 0x006C;  // dword: ticks since midnight
constexpr uint16_t kBdaMidnight = 0x0070;  // byte: nonzero once midnight passed
constexpr uint16_t kBdaScreenRowsLess1 = 0x0084;  // byte: rows − 1 (EGA/VGA)
constexpr uint16_t kBdaCharHeight =
    0x0085;  // word: character cell height in scan lines
constexpr uint16_t kBdaVideoControl =
    0x0087;  // byte: EGA/VGA video control; bit 0 tested
constexpr uint16_t kBdaVgaDisplayData = 0x0089;  // byte: VGA display data
// ROM BIOS machine model byte at F000:FFFE.
constexpr uint16_t kRomSegment = 0xF000;
constexpr uint16_t kRomModelByte = 0xFFFE;

// CRT controller base ports as the BIOS reports them at 0040:0063.
constexpr uint16_t kMonoCrtcPort = 0x03B4;
constexpr uint16_t kColourCrtcPort = 0x03D4;
// The CRT status register is the base port + 6.
constexpr uint16_t kCrtStatusOffset = 6;
constexpr uint8_t kStatusRetrace =
    0x01;  // bit 0: horizontal or vertical retrace
constexpr uint8_t kStatusBit7 =
    0x80;  // toggles on a Hercules, constant on an MDA

// The system timer: 1193182 Hz input divided by 65536.
constexpr uint32_t kPitHz = 1193182;
constexpr uint32_t kPitDivisor = 65536;
// The BIOS tick count wraps at midnight after this many ticks.
constexpr uint32_t kTicksPerDay = 0x1800B0;

// Text modes the BIOS sets. Below mode 3 lie 40 × 25 (0 and 1) and 80 × 25
// in black and white on a colour adapter (2).
constexpr uint8_t kModeBlackWhite40 = 0;
constexpr uint8_t kModeColour40 = 1;
constexpr uint8_t kModeBlackWhite80 = 2;
constexpr uint8_t kModeColour80 = 3;
constexpr uint8_t kModeMono80 = 7;
// Their screens: 80 columns, and 25 rows as the BIOS sets a mode, or 43 in
// the EGA's 350-line mode with the 8×8 character set (a VGA has it too).
constexpr uint8_t kScreenCols = 80;
constexpr uint8_t kStandardRows = 25;
constexpr uint8_t kEgaRows = 43;

// Cursor shapes: start scan line in the high byte, end line in the low byte.
constexpr uint16_t cursorShapeOf(uint8_t start, uint8_t end) {
  return static_cast<uint16_t>((start << 8) | end);
}
// Bit 5 of the start line switches the cursor off: any shape with this bit
// set hides it, and this shape is how the program hides it.
constexpr uint16_t kCursorOff = cursorShapeOf(0x20, 0);
// The cursor the BIOS sets with a mode: the cell's bottom two scan lines
// (line 1 alone in a cell too short for two).
constexpr uint16_t underlineCursor(uint8_t cellHeight) {
  return cellHeight < 2 ? cursorShapeOf(0, 1)
                        : cursorShapeOf(static_cast<uint8_t>(cellHeight - 2),
                                        static_cast<uint8_t>(cellHeight - 1));
}
// ... for the cell heights of a VGA (16), an EGA or MDA (14) and a CGA or
// MCGA (8).
constexpr uint16_t kCursor16 = underlineCursor(16);
constexpr uint16_t kCursor14 = underlineCursor(14);
constexpr uint16_t kCursor8 = underlineCursor(8);

// A blank cell in light grey on black, as the BIOS clears the screen.
constexpr uint16_t kBlankCell = 0x0720;

// The command tail at PSP:0080 holds a length byte, at most 126 characters
// and a carriage return: 127 bytes after the length.
constexpr uint8_t kMaxTail = 126;
constexpr uint8_t kTailBytes = kMaxTail + 1;

// The command interpreter a program starts when COMSPEC names none.
constexpr char kDefaultInterpreter[] = "\\COMMAND.COM";

// AL after INT 10h AX=1A00h when the BIOS knows the call, and the active
// display combination codes in BL that callers tell apart. 03h lies in the
// EGA range, 06h and 07h in the VGA range, 09h to 0Bh in the MCGA's.
constexpr uint8_t kDisplayCombinationSupported = 0x1A;
constexpr uint8_t kCombinationMda = 0x01;
constexpr uint8_t kCombinationCga = 0x02;
constexpr uint8_t kCombinationEgaColour = 0x04;
constexpr uint8_t kCombinationEgaMono = 0x05;
constexpr uint8_t kCombinationVgaColour = 0x08;
constexpr uint8_t kCombinationMcgaColour = 0x0C;

// BL handed to INT 10h AH=12h (return EGA information); it comes back
// unchanged without an EGA or VGA BIOS.
constexpr uint8_t kEgaInformationRequest = 0x10;

// ---------------------------------------------------------------------------
// Control characters as the BIOS teletype and DOS treat them.
constexpr uint8_t kCharBell = 0x07;
constexpr uint8_t kCharBackspace = 0x08;
constexpr uint8_t kCharTab = 0x09;
constexpr uint8_t kCharLineFeed = 0x0A;
constexpr uint8_t kCharCarriageReturn = 0x0D;
constexpr uint8_t kCharEsc = 0x1B;
constexpr uint8_t kCharBlank = 0x20;

// ---------------------------------------------------------------------------
// Keys as INT 16h returns them: scan code in the high byte, character code
// in the low byte. Extended keys have character 0.
constexpr uint8_t scanCodeOf(uint16_t key) {
  return static_cast<uint8_t>(key >> 8);
}
constexpr uint8_t charCodeOf(uint16_t key) {
  return static_cast<uint8_t>(key & 0xFF);
}

constexpr uint16_t kKeyShiftOnly = 0x0000;  // a key-down that types nothing
constexpr uint16_t kKeyCtrlBreak = 0x0000;  // as the BIOS buffers Ctrl+Break
constexpr uint16_t kKeyEsc = 0x011B;
constexpr uint16_t kKeyBackspace = 0x0E08;
constexpr uint16_t kKeyTab = 0x0F09;
constexpr uint16_t kKeyShiftTab = 0x0F00;
constexpr uint16_t kKeyEnter = 0x1C0D;
constexpr uint16_t kKeyCtrlJ = 0x240A;  // Ctrl+Enter types a line feed
constexpr uint16_t kKeyAltSpace = 0x3920;
constexpr uint16_t kKeyF1 = 0x3B00;  // F1..F10 follow at 3C00h..4400h
constexpr uint16_t kKeyF10 = 0x4400;
constexpr uint16_t kKeyHome = 0x4700;
constexpr uint16_t kKeyUp = 0x4800;
constexpr uint16_t kKeyPgUp = 0x4900;
constexpr uint16_t kKeyLeft = 0x4B00;
constexpr uint16_t kKeyRight = 0x4D00;
constexpr uint16_t kKeyEnd = 0x4F00;
constexpr uint16_t kKeyDown = 0x5000;
constexpr uint16_t kKeyPgDn = 0x5100;
constexpr uint16_t kKeyIns = 0x5200;
constexpr uint16_t kKeyDel = 0x5300;
constexpr uint16_t kKeyCtrlLeft = 0x7300;
constexpr uint16_t kKeyCtrlRight = 0x7400;
constexpr uint16_t kKeyCtrlEnd = 0x7500;
constexpr uint16_t kKeyF11 = 0x8500;
constexpr uint16_t kKeyF12 = 0x8600;

// Interrupt vectors the program hooks.
constexpr uint8_t kVectorTimer = 0x08;
constexpr uint8_t kVectorKeyboard = 0x09;
constexpr uint8_t kVectorCtrlBreak = 0x1B;
constexpr uint8_t kVectorCtrlC = 0x23;
constexpr uint8_t kVectorCriticalError = 0x24;

// DOS error codes that callers look at.
constexpr uint8_t kDosOk = 0;
constexpr uint8_t kDosFileNotFound = 2;
constexpr uint8_t kDosAccessDenied = 5;
constexpr uint8_t kDosArenaTrashed = 7;
constexpr uint8_t kDosNotEnoughMemory = 8;
constexpr uint8_t kDosInvalidBlock = 9;

// ---------------------------------------------------------------------------
// Memory. Addresses are segment:offset; the linear address is segment × 16 +
// offset, so FFFF:FFFF lies just past 1 MiB. Any segment:offset pair is safe
// to touch. Memory outside the program's own data is reached only through
// these calls: on a real PC a pointer reaches one segment and no further, so
// no machine hands one out. Cells are little-endian: character in the low
// byte, attribute in the high byte.

uint8_t pcPeekByte(uint16_t segment, uint16_t offset);
uint16_t pcPeekWord(uint16_t segment, uint16_t offset);
void pcPokeByte(uint16_t segment, uint16_t offset, uint8_t value);
void pcPokeWord(uint16_t segment, uint16_t offset, uint16_t value);

// Block move and block fill of 16-bit cells (the string instructions).
// Overlapping moves are safe; a block stops at the end of its 64 KiB
// segment. These and the rectangles below are the only ways the core writes
// video memory, so the screen knows which cells have changed.
void pcMoveCells(uint16_t dstSegment, uint16_t dstOffset, uint16_t srcSegment,
                 uint16_t srcOffset, uint16_t count);
void pcFillCells(uint16_t segment, uint16_t offset, uint16_t cell,
                 uint16_t count);
// The same on a rectangle of a block laid out row by row: `rows` runs of
// `count` cells, each `pitch` bytes after the one before, done run by run
// from the first; a run stops at the end of its segment as above, and the
// rows stop there too.
void pcMoveCellRows(uint16_t dstSegment, uint16_t dstOffset, uint16_t dstPitch,
                    uint16_t srcSegment, uint16_t srcOffset, uint16_t srcPitch,
                    uint16_t count, uint16_t rows);
void pcFillCellRows(uint16_t segment, uint16_t offset, uint16_t pitch,
                    uint16_t cell, uint16_t count, uint16_t rows);
// Between such a rectangle and the program's own memory (rep movsw with DS
// or ES the program's), where its rows lie one after the other in `cells`:
// a run can be put together where the program reaches it and go out in one
// move. `cells` holds count × rows cells and does not overlap the far side.
void pcReadCellRows(uint16_t* cells, uint16_t segment, uint16_t offset,
                    uint16_t pitch, uint16_t count, uint16_t rows);
void pcWriteCellRows(uint16_t segment, uint16_t offset, uint16_t pitch,
                     const uint16_t* cells, uint16_t count, uint16_t rows);

// ---------------------------------------------------------------------------
// Processor.

// cli/sti. While interrupts are disabled the machine holds back ticks and
// key-down events and delivers them when interrupts are enabled again.
void pcDisableInterrupts();
void pcEnableInterrupts();

// hlt: waits for the next news from the host (a tick or a key), at most
// maxMs milliseconds, without reading the keyboard buffer.
void pcIdle(uint16_t maxMs);

// The next tick that matters: a hooked timer handler says, each time it has
// counted a tick, that the program has nothing to do for a tick before the
// `ticks`-th from now (1, the next, is what the machine assumes until it is
// told). A waiting processor may then sleep through the ticks before that
// one; none is lost: when it wakes, for that tick or for any other news (a
// key), every tick that came is delivered, each to the handler in order and
// each counted in the BIOS data area, before the program goes on. On a real
// PC the timer interrupts regardless, and this does nothing.
void pcTickMattersIn(uint32_t ticks);

// The time of day the program waits to see, as its clock text rounds it
// ("HH:MM:SS" as seconds since midnight; the hour is not wrapped, so the
// last half second of the day is 86400), or kNoTimeOfDay. A waiting
// processor may then sleep through the turns of the rounded clock that do
// not reach it, and wakes at the one that does. On a real PC the clock is
// read at every tick anyway, and this does nothing.
constexpr uint32_t kNoTimeOfDay = 0xFFFFFFFFu;
void pcTimeOfDayMatters(uint32_t secondOfDay);

// in al, dx. Only the CRT status registers (3BAh, 3DAh) answer; other ports
// read FFh. Reading the status register lets the host deliver news.
uint8_t pcInPort(uint16_t port);

// ---------------------------------------------------------------------------
// BIOS video services (INT 10h).

// AH=00h: sets a text mode (3 colour, 7 monochrome; on a real PC also 0 to
// 2, the 40-column and black-and-white ones) with 25 rows and clears the
// screen; the cursor goes home. Other modes are ignored.
void biosSetVideoMode(uint8_t mode);
// AX=1201h BL=30h, mode set, AX=1112h: the 350-scan-line text mode with the
// 8×8 character set, 43 rows, in the current 80-column text mode (colour,
// black and white, or monochrome on an EGA with a monochrome display; mode
// 3 from a 40-column one). Answers false (and changes nothing) when there
// is no EGA or VGA BIOS.
bool biosSetEga43Rows();
// AX=1111h, 1112h or 1114h with BL=0: the ROM character set of an 8×14,
// 8×8 or 8×16 cell into the current text mode, whose rows follow from its
// scan lines (an 8×8 set on a VGA's 400 lines gives 50). Set just after a
// mode set, it puts back a screen that started with other rows than the
// mode's own. Other heights, and a PC without an EGA or VGA BIOS, are
// ignored; so is every height on the emulated PC, whose text modes always
// have the cell of its start-up.
void biosLoadCharacterSet(uint8_t cellHeight);
// AH=12h BL=30h: the scan lines of the text modes set from now on
// (kScanLines200, 350 or 400). A VGA BIOS keeps the choice, the 43-row
// mode's 350 included, for every later mode set and records it in
// 0040:0089: bit 7 set for 200, bit 4 set for 400, neither for 350. Other
// BIOSes ignore the call.
constexpr uint8_t kScanLines200 = 0;
constexpr uint8_t kScanLines350 = 1;
constexpr uint8_t kScanLines400 = 2;
constexpr uint8_t kVgaData200Lines = 0x80;
constexpr uint8_t kVgaData400Lines = 0x10;
// The choice 0040:0089 (`data`) records; 350 where neither bit is set, as
// where no VGA keeps it.
constexpr uint8_t scanLinesOfVgaData(uint8_t data) {
  return (data & kVgaData200Lines) != 0   ? kScanLines200
         : (data & kVgaData400Lines) != 0 ? kScanLines400
                                          : kScanLines350;
}
void biosSelectScanLines(uint8_t choice);
// AH=01h: cursor shape; start line in the high byte, end line in the low
// byte. kCursorOff hides the cursor.
void biosSetCursorShape(uint16_t shape);
// AH=02h: cursor position on page 0, 0-based.
void biosSetCursorPosition(uint8_t row, uint8_t col);
// AH=03h: cursor position and shape of page 0.
void biosGetCursor(uint8_t& row, uint8_t& col, uint16_t& shape);
// AH=06h: scrolls rows top..bottom, columns left..right up by `lines`,
// filling with blanks in `attr`; lines = 0 blanks the whole region.
void biosScrollUp(uint8_t lines, uint8_t attr, uint8_t top, uint8_t left,
                  uint8_t bottom, uint8_t right);
// AH=0Eh: teletype output on page 0. 7 rings the bell, 8 backs up, 10 and
// 13 move the cursor, anything else is written at the cursor, which moves on.
void biosTeletype(uint8_t ch);
// AX=1A00h: read display combination. Returns AL (1Ah when supported) and
// the active display combination code in bl.
uint8_t biosReadDisplayCombination(uint8_t& bl);
// AH=12h BL=10h: return EGA information. bl comes back unchanged (10h)
// without an EGA or VGA BIOS; otherwise it holds the memory size code and bh
// 0 for colour, 1 for monochrome.
void biosEgaInformation(uint8_t& bl, uint8_t& bh);
// The EGA information call as the probe for an EGA or VGA BIOS: true when
// one answered, with its memory size code and BH (0 colour, 1 monochrome).
inline bool biosHasEgaBios(uint8_t& memory, uint8_t& mono) {
  memory = kEgaInformationRequest;
  mono = 0;
  biosEgaInformation(memory, mono);
  return memory != kEgaInformationRequest;
}

// Screen geometry as the BIOS knows it for the current mode.
uint8_t biosScreenRows();
uint8_t biosScreenCols();
// Video memory segment of the current mode.
uint16_t biosVideoSegment();

// ---------------------------------------------------------------------------
// BIOS keyboard services (INT 16h). A key is the scan code in the high byte
// and the character code in the low byte.

// AH=01h: the oldest key without removing it, or false when the buffer is
// empty. When it is empty the host may keep the processor for a few
// milliseconds waiting for terminal input.
bool biosTestKey(uint16_t& key);
// AH=00h: removes and returns the oldest key, waiting for one.
uint16_t biosReadKey();

// ---------------------------------------------------------------------------
// DOS services (INT 21h).

typedef void (*InterruptHandler)();
// AH=35h / AH=25h for the vectors the program hooks. A null handler is the
// BIOS's own; the machine calls a hooked timer handler once per tick and a
// hooked keyboard handler once per key-down (a shift key alone included),
// before the BIOS puts the key in its buffer.
InterruptHandler dosGetVector(uint8_t vector);
void dosSetVector(uint8_t vector, InterruptHandler handler);

// AH=48h: allocates a block of `paragraphs`; on failure returns false with
// the error code in `error` and the largest free block in `largest`.
bool dosAllocate(uint16_t paragraphs, uint16_t& segment, uint16_t& largest,
                 uint8_t& error);
// AH=49h: releases a block.
bool dosRelease(uint16_t segment, uint8_t& error);
// AH=4Ah: resizes a block in place; on failure `largest` is the most it can
// have.
bool dosResize(uint16_t segment, uint16_t paragraphs, uint16_t& largest,
               uint8_t& error);

// The program's own code and data at the start of its block (the PSP
// included); the rest of the block is the heap.
constexpr uint16_t kProgramImageParagraphs = 0x1000;

// AH=62h: the program segment prefix. Its command tail is at PSP:0080 (a
// length byte, the characters, then a carriage return) and the segment of
// the environment at PSP:002C (entries "NAME=value" ending in a zero byte, the
// list ending with an empty entry).
uint16_t dosProgramSegment();
constexpr uint16_t kPspEnvironment = 0x002C;
constexpr uint16_t kPspTail = 0x0080;

// AH=2Ch / AH=2Ah.
void dosGetTime(uint8_t& hours, uint8_t& minutes, uint8_t& seconds,
                uint8_t& hundredths);
void dosGetDate(uint16_t& year, uint8_t& month, uint8_t& day);

// AX=4B00h: loads and runs `program` (a zero-terminated path) with the
// program's own environment and `tail` (a length byte, the characters and a
// carriage return, as at PSP:0080), and waits until it ends. Returns 0 or a
// DOS error code: 2 not found, 5 access denied, 8 not enough memory.
uint8_t dosExec(const uint8_t* program, const uint8_t* tail);
// The most characters of a tail that reach the program dosExec runs: DOS
// copies a tail into the 128 bytes at the new PSP:0080, length byte and
// carriage return included, so kMaxTail; a machine that hands the tail to
// its interpreter some other way may carry a whole length byte's worth.
uint8_t dosExecTailLimit();

// AH=02h: one character to the console, through the BIOS teletype.
void dosWriteChar(uint8_t ch);
// AX=0C00h: empties the keyboard buffer.
void dosFlushKeyboard();
// AH=4Ch: ends the program with an exit status. Where another program has
// hooked over one of the machine's vectors and may chain into it, the real
// PC keeps the part that it leads into resident instead (AH=31h).
[[noreturn]] void dosTerminate(uint8_t status);
