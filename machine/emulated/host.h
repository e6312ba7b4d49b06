// What stands behind the emulated PC: a host, in a folder of hosts/ (the
// user's terminal, the Windows console, the tests' simulated host). Exactly
// one is linked in. Only the emulated PC itself (bios.cpp, dos.cpp,
// ports.cpp, processor.cpp) calls these;
// a host answers through emulated_machine.h, whose rule of who may include
// it holds here too.
#pragma once

#include <stdint.h>

#include "machine/emulated/emulated_machine.h"

// What the video adapter and its BIOS answer (hosts/shared/adapter_presets.h
// has the usual ones).
struct AdapterAnswers {
  // Video BIOS answers (INT 10h AX=1A00h, AH=12h BL=10h).
  bool displayCombination;  // AL comes back as 1Ah
  uint8_t combinationCode;  // BL: active display combination code
  bool egaBios;             // an EGA or VGA BIOS changes BL
  uint8_t egaMemory;        // BL it answers with (memory size code)
  uint8_t egaMonochrome;    // BH: 0 colour, 1 monochrome
  uint16_t crtcPort;        // 0040:0063
  uint8_t modelByte;        // F000:FFFE
  bool statusBit7Toggles;   // Hercules vertical sync on bit 7
  uint8_t charHeight;       // 0040:0085
  uint8_t videoControl;     // 0040:0087
  uint8_t videoMode;        // 3 colour or 7 monochrome
  uint16_t cursorShape;     // as the program finds it
};

// What the "hardware" and "BIOS" are, read once at power-on.
struct HostSetup : AdapterAnswers {
  // The cursor as the program finds it, 0-based.
  uint8_t cursorRow;
  uint8_t cursorCol;

  // Conventional memory left free above the program, in paragraphs.
  uint16_t freeParagraphs;

  // Text typed after the program name (at most kMaxTail characters).
  uint8_t tail[kTailBytes];
  uint8_t tailLength;
  // Environment entries "NAME=value", null-terminated list.
  const char* const* environment;
};

// Fills `setup` (the machine has zeroed it).
void hostPowerOn(HostSetup& setup);

// Delivers news through pcTimerTicks and pcKeyDown. With waitMs > 0 the
// processor halts when there is nothing to report: the host blocks until its
// next news (the next tick due, a key, the clock's next half second, a frame
// due), at most waitMs.
void hostPoll(uint16_t waitMs);
// The same for a test of the keyboard that found the BIOS buffer empty. It
// sees every key typed before it: a key the host has begun to receive and
// cannot tell yet (an Esc that may start a sequence) is waited for, even with
// waitMs = 0.
void hostPollKeyboard(uint16_t waitMs);

// The clock: local time of day with hundredths, and the date.
void hostTimeOfDay(uint8_t& hours, uint8_t& minutes, uint8_t& seconds,
                   uint8_t& hundredths);
void hostDate(uint16_t& year, uint8_t& month, uint8_t& day);

// The cursor was set (position or shape): a refresh or an entry step is
// complete, so pending screen changes should be shown now.
void hostShow();
// The video mode was set: the screen is cleared to `rows` rows.
void hostModeSet(uint8_t rows);
// The BIOS rang the bell.
void hostBell();

// Runs `program` with the DOS command tail `tail` (length byte, characters,
// carriage return) on the real screen and waits for it. Returns 0 or a DOS
// error code. The host reports the cursor as the command left it through
// pcSetCursorFromHost.
uint8_t hostExec(const uint8_t* program, const uint8_t* tail);

// Ends the process (or, for tests, the simulated run).
[[noreturn]] void hostExit(uint8_t status);
