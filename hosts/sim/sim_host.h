// The simulated host: a PC whose keyboard, clock, BIOS answers, memory and
// launches a test chooses, with virtual time so that waits take no real
// time. Tests read the screen straight out of video memory.
//
//   SimConfig config;                   // a VGA on 25 rows at noon
//   config.keys = {{0, 'x'}, {20, kKeyEnter}};
//   loadProgram(config);                // test_support/program_start.h
//   int status = simRun(tarvoStart);
//   EXPECT_EQ(simRowText(9).substr(8, 32), "Using The HH:MM:SS Time Format: ");
#pragma once

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "hosts/shared/adapter_presets.h"
#include "machine/emulated/emulated_machine.h"  // pcScreen, and machine.h's keys

struct SimKey {
  uint32_t tick;  // delivered once the tick count since power-on reaches this
  uint16_t key;   // a PC key; kKeyShiftOnly for a shift key alone
};

struct SimLaunch {
  std::string program;
  std::string tail;  // without the length byte and carriage return
};

// The adapter answers come from a preset (hosts/shared/adapter_presets.h); a
// fresh configuration is a VGA on a colour monitor, and a test may change any
// answer on its own.
struct SimConfig : AdapterAnswers {
  SimConfig()
      : AdapterAnswers(
            sharedHost::adapterPreset(sharedHost::AdapterKind::kVga)) {}
  explicit SimConfig(sharedHost::AdapterKind adapter)
      : AdapterAnswers(sharedHost::adapterPreset(adapter)) {}

  uint8_t cursorRow = 0;  // 0-based, where "DOS" left it
  uint8_t cursorCol = 0;

  uint16_t freeParagraphs = 0x8000;  // 512 KiB above the program

  // Clock at power-on; it runs with virtual time.
  int year = 2026, month = 12, day = 20;
  int hours = 12, minutes = 0, seconds = 0, hundredths = 0;
  // A step of the wall clock, as setting the system's clock makes one: at
  // clockStepAtMicros of virtual time the time of day moves on by
  // clockStepMicros (forward only; 0: no step). The timer's ticks keep
  // their pace.
  uint64_t clockStepAtMicros = 0;
  uint64_t clockStepMicros = 0;

  std::string tail;                      // command tail as typed
  std::vector<std::string> environment;  // "NAME=value"

  std::vector<SimKey> keys;

  // What a launch answers (DOS error code) and where it leaves the cursor.
  uint8_t launchResult = 0;
  uint8_t launchCursorRow = 12;
  uint8_t launchCursorCol = 0;
  // Virtual time a launched command takes, in milliseconds.
  uint32_t launchMilliseconds = 0;

  // Virtual microseconds that one poll without waiting costs.
  uint32_t pollMicroseconds = 20;
  // The frame interval of paced shows, in virtual microseconds (the
  // terminal shows at most about 70 frames a second: 14286); 0 shows at
  // once. A show that changes cells with the cursor hidden then keeps the
  // processor for what is left of the interval after the last such show, and
  // ticks and keys that come meanwhile are delivered before it returns; one
  // that only moves, shows or hides the cursor goes at once and starts no
  // interval, as on the terminal.
  uint32_t showMicroseconds = 0;
  // A run that lasts longer than this in virtual time is stopped
  // (simRun returns kSimTimedOut).
  uint32_t limitSeconds = 3600;
};

constexpr int kSimReturned = -1;  // the body returned
constexpr int kSimTimedOut = -2;  // virtual time ran past limitSeconds

// A fresh machine with this configuration (pcPowerOn). The program on it is
// started by the test (test_support/program_start.h).
void simPowerOn(const SimConfig& config);

// Runs `body` until it returns or the program ends. Returns the exit status,
// kSimReturned or kSimTimedOut.
int simRun(void (*body)());

// Queue more keys (relative ticks are absolute since power-on).
void simAddKey(uint32_t tick, uint16_t key);
// Virtual time since power-on.
uint64_t simMicroseconds();
uint32_t simTicks();

// The screen, read from video memory of the current mode. Rows and columns
// are 1-based here, as the window system counts them.
uint16_t simCell(int row, int col);
std::string simRowText(int row);   // characters as bytes, all columns
std::string simRowAttrs(int row);  // attributes as two hex digits each
uint8_t simAttr(int row, int col);

// What happened.
struct SimLog {
  int bells = 0;
  std::vector<SimLaunch> launches;
  std::vector<uint8_t> modeSets;  // rows after each mode set
  int shows = 0;                  // hostShow calls
  int halts = 0;                  // polls that could wait (waitMs > 0)
  int exitStatus = -1;
};
const SimLog& simLog();

// Called on every hostShow (each VwRefresh ends with one, since it sets the
// cursor). Tests use it to record animation frames.
void simOnShow(std::function<void()> observer);
// Called when a launch happens, before it returns.
void simOnLaunch(std::function<void()> observer);
// Called on every poll, before the news it brings (the terminal host shows
// what changed at its polls; a recording of its frames looks there).
void simOnPoll(std::function<void()> observer);
