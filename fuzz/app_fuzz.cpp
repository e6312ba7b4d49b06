// Runs the whole program on the simulated PC with whatever the outside world
// answers: the adapter's BIOS answers, free memory, the clock and date at
// power-on, the command tail and environment, what a launched command
// returns and where it leaves the cursor, and keys at any ticks. The
// sanitizers catch any access outside the program's memory. Besides, every
// run must end within the simulated host's limit through the one ending
// path (exit status 0, the start-up screen and interrupt vectors back), and
// at every refresh the screen must be well-formed: the geometry the BIOS set,
// the cursor on it, and every cell in an attribute the program paints with.
// A broken rule aborts.
//
// Input: a block of machine and clock answers, a byte for a typist who
// answers both prompts, then keys, each a tick distance and a key choice.
// Missing bytes read as 0.

#include <stddef.h>
#include <stdint.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/tarvo.h"
#include "console/services.h"
#include "fuzz/fuzz_input.h"
#include "hosts/sim/sim_host.h"
#include "machine/emulated/emulated_machine.h"
#include "test_support/dos_memory.h"
#include "test_support/program_start.h"

namespace {

FuzzInput input;

[[noreturn]] void Broken(const std::string& what) {
  std::fprintf(stderr, "program invariant broken: %s\n", what.c_str());
  std::abort();
}

// --- The world's answers ---------------------------------------------------

// DOS errors a launch may answer, success most often.
constexpr uint8_t kLaunchResults[] = {
    0, 0, 0, 0, kDosFileNotFound, kDosAccessDenied, kDosNotEnoughMemory, 1};
constexpr uint32_t kPollMicroseconds[] = {20, 200, 2000, 2000};

void Environment(uint8_t choice, std::vector<std::string>& entries) {
  // Filler before COMSPEC: none, a little, or more than DOS's 32 KiB.
  const size_t filler[] = {0, 2, 40, 700};
  for (size_t i = 0; i < filler[choice & 3]; ++i) {
    entries.push_back("TARVO_FILLER_" + std::to_string(i) + "=" +
                      std::string(50, 'x'));
  }
  const char* comspecs[] = {nullptr, "COMSPEC=C:\\COMMAND.COM",
                            "COMSPEC=", "COMSPEC=C:\\DOS\\4DOS.COM"};
  const char* comspec = comspecs[choice >> 2 & 3];
  if (comspec != nullptr) entries.push_back(comspec);
  if ((choice & 0x10) != 0) {
    // A path longer than any the program takes.
    entries.push_back("COMSPEC=C:\\" + std::string(300, 'L') + ".COM");
  }
}

// Start-up clock in centiseconds since midnight, kept to type times from.
uint32_t startCentis;

// Shapes the BIOS leaves: the usual underlines, off, a block.
constexpr uint16_t kStartShapes[] = {kCursor16, kCursor14, kCursor8, kCursorOff,
                                     0x0007};

SimConfig Machine() {
  // One of the adapters as its BIOS answers, or with any answers.
  const uint8_t adapter = input.byte();
  SimConfig config(static_cast<sharedHost::AdapterKind>(adapter % 6));
  if ((adapter & 0x80) != 0) {
    const uint8_t flags = input.byte();
    config.displayCombination = (flags & 0x01) != 0;
    config.egaBios = (flags & 0x02) != 0;
    config.statusBit7Toggles = (flags & 0x04) != 0;
    config.egaMonochrome = (flags & 0x08) != 0 ? 1 : 0;
    // The BIOS keeps the CRT controller's port and the video mode in step
    // (3B4h with mode 7, 3D4h with mode 3): the window system writes where
    // the port says and the console where the mode says.
    const bool mono = (flags & 0x10) != 0;
    config.videoMode = mono ? kModeMono80 : kModeColour80;
    config.crtcPort = mono ? kMonoCrtcPort : kColourCrtcPort;
    config.combinationCode = input.byte();
    config.egaMemory = input.byte();
    config.modelByte = input.byte();
    config.charHeight = input.byte() & 0x1F;
    config.videoControl = input.byte();
    const uint8_t shape = input.byte();
    config.cursorShape = shape < 0xC0 ? kStartShapes[shape % 5] : input.word();
  }

  const uint8_t memory = input.byte();
  if ((memory & 0x80) != 0) {
    config.freeParagraphs = static_cast<uint16_t>((memory & 0x7F) * 0x40);
  }

  config.cursorRow = input.byte();
  config.cursorCol = input.byte();

  config.hours = input.byte() % 24;
  config.minutes = input.byte() % 60;
  config.seconds = input.byte() % 60;
  config.hundredths = input.byte() % 100;
  config.year = 1980 + input.byte() % 128;
  config.month = 1 + input.byte() % 12;
  config.day = 1 + input.byte() % 28;
  startCentis = static_cast<uint32_t>(
      ((config.hours * 60 + config.minutes) * 60 + config.seconds) * 100 +
      config.hundredths);

  const uint8_t tail = input.byte();
  if ((tail & 0x01) != 0) config.tail = "/43";
  if ((tail & 0x02) != 0) {
    const uint8_t length = input.byte();
    for (uint8_t i = 0; i < length; ++i) {
      config.tail += static_cast<char>(input.byte());
    }
  }
  Environment(input.byte(), config.environment);

  config.launchResult = kLaunchResults[input.byte() % 8];
  config.launchCursorRow = input.byte();
  config.launchCursorCol = input.byte();
  config.launchMilliseconds = input.byte() * 50u;

  const uint8_t pace = input.byte();
  config.pollMicroseconds = kPollMicroseconds[pace & 3];
  // Shows paced as the terminal paces them, or at once.
  if ((pace & 0x80) != 0) config.showMicroseconds = 14286;
  // Virtual seconds: the start-up's pauses take some fifteen, and the wait
  // for the event as long as the fuzzer lets it.
  config.limitSeconds = 30 + (pace >> 2 & 0x1F);
  return config;
}

// --- Keys ------------------------------------------------------------------

constexpr uint16_t kSpecialKeys[] = {
    kKeyEnter,    kKeyEsc,       kKeyBackspace, kKeyTab,       kKeyF1,
    kKeyHome,     kKeyUp,        kKeyPgUp,      kKeyLeft,      kKeyRight,
    kKeyEnd,      kKeyDown,      kKeyPgDn,      kKeyIns,       kKeyDel,
    kKeyCtrlLeft, kKeyCtrlRight, kKeyCtrlEnd,   kKeyShiftOnly, kKeyShiftTab,
    kKeyCtrlJ,    kKeyAltSpace,  kKeyF10,       kKeyF12,
    0x2E03,  // Ctrl+C
    0x0300,  // Ctrl+2: NUL
    0x2D00,  // Alt+X
    0x48E0,  // grey Up of an enhanced keyboard
    0x39FF,  // character FFh
};
constexpr uint8_t kSpecialCount = sizeof kSpecialKeys / sizeof kSpecialKeys[0];

// The clock as the program shows it at `tick` plus `ahead` seconds, typed.
std::string TimeAt(uint32_t tick, uint32_t ahead) {
  const uint64_t micros =
      static_cast<uint64_t>(tick) * kPitDivisor * 1000000 / kPitHz;
  const uint64_t seconds = (startCentis + micros / 10000 + 50) / 100 + ahead;
  char text[16];
  std::snprintf(text, sizeof text, "%02u:%02u:%02u",
                static_cast<unsigned>(seconds / 3600 % 24),
                static_cast<unsigned>(seconds / 60 % 60),
                static_cast<unsigned>(seconds % 60));
  return text;
}

// Ticks at which a user who waits for each prompt types: the time prompt
// comes after the banner's pause and the input window's, the command prompt
// a second after the time.
constexpr uint32_t kTimePromptTick = 120;
constexpr uint32_t kCommandPromptTick = 147;

void Type(SimConfig& config, uint32_t tick, const std::string& text) {
  for (char ch : text) {
    config.keys.push_back(
        {tick++, static_cast<uint16_t>(static_cast<uint8_t>(ch))});
  }
  config.keys.push_back({tick, kKeyEnter});
}

// Random keys alone seldom get through both prompts to a launch, so a flag
// byte may add such a user's typing: a start time some seconds after the
// program reaches its wait (or before, which waits for the next day), and
// a command. The random keys come on top.
void AddTypist(SimConfig& config) {
  const uint8_t typist = input.byte();
  if ((typist & 0x01) != 0) {
    Type(config, kTimePromptTick, TimeAt(kTimePromptTick, typist >> 2));
  }
  if ((typist & 0x02) != 0) Type(config, kCommandPromptTick, "echo hi");
}

void AddKeys(SimConfig& config) {
  uint32_t tick = 0;
  constexpr size_t kMaxKeys = 600;
  while (!input.empty() && config.keys.size() < kMaxKeys) {
    const uint8_t gap = input.byte();
    tick += gap < 0xF0 ? gap % 32 : (gap & 0x0F) * 128u;
    const uint8_t choice = input.byte();
    if (choice < 0x60) {
      config.keys.push_back({tick, static_cast<uint16_t>(0x20 + choice)});
    } else if (choice < 0x80) {
      config.keys.push_back(
          {tick, kSpecialKeys[(choice - 0x60) % kSpecialCount]});
    } else if (choice < 0xA0) {
      // A start time a little ahead of the clock, and Enter.
      for (char ch : TimeAt(tick, choice & 0x1F)) {
        config.keys.push_back(
            {tick, static_cast<uint16_t>(static_cast<uint8_t>(ch))});
      }
      config.keys.push_back({tick, kKeyEnter});
    } else if (choice < 0xC0) {
      const char digits[] = "0123456789:";
      config.keys.push_back(
          {tick, static_cast<uint16_t>(digits[(choice - 0xA0) % 11])});
    } else if (choice < 0xE0) {
      config.keys.push_back({tick, input.word()});
    } else {
      // A short command and Enter.
      const char* commands[] = {"DIR", "echo hi", "", "   ", "x", "COPY A B"};
      for (const char* ch = commands[choice % 6]; *ch != '\0'; ++ch) {
        config.keys.push_back(
            {tick, static_cast<uint16_t>(static_cast<uint8_t>(*ch))});
      }
      config.keys.push_back({tick, kKeyEnter});
    }
  }
}

// --- Invariants ------------------------------------------------------------

SimConfig config;

// Attributes the program paints with: the blank screen, the banner's frame
// and text, the input window, the blinking event lines and the clock line;
// mapped to the MDA's normal, reverse and invisible (with blink and
// intensity kept) when the window system runs in monochrome.
bool PaintedWith(uint8_t attr) {
  switch (attr) {
    case 0x07:
    case 0x1F:
    case 0x7F:
    case 0x4F:
    case 0x82:
    case 0x84:
    case 0x05:
      return true;
    default:
      break;
  }
  const uint8_t base = attr & 0x77;
  return base == 0x07 || base == 0x70 || base == 0x00;
}

void CheckScreen() {
  const PcScreen screen = pcScreen();
  if ((screen.rows != kStandardRows && screen.rows != kEgaRows) ||
      screen.cols != kScreenCols) {
    Broken("screen of " + std::to_string(screen.rows) + " x " +
           std::to_string(screen.cols));
  }
  if ((screen.cursorShape & kCursorOff) == 0 &&
      (screen.cursorRow >= screen.rows || screen.cursorCol >= screen.cols)) {
    Broken("visible cursor off the screen at " +
           std::to_string(screen.cursorRow) + "," +
           std::to_string(screen.cursorCol));
  }
  for (int i = 0; i < screen.rows * screen.cols; ++i) {
    const uint8_t attr = static_cast<uint8_t>(screen.cells[i] >> 8);
    if (!PaintedWith(attr)) {
      char text[64];
      std::snprintf(text, sizeof text, "cell %d,%d in attribute %02X",
                    i / 80 + 1, i % 80 + 1, attr);
      Broken(text);
    }
  }
}

// The clock as the program reads it, rounded to the second; with
// `secondBefore`, what it read a second ago.
std::string ClockText(bool secondBefore) {
  uint8_t h = 0, m = 0, sec = 0, hundredths = 0;
  dosGetTime(h, m, sec, hundredths);
  // The program's rounding: the half second rounds up, the hour is not
  // wrapped (the day's last half second reads 24:00:00).
  uint32_t total = (h * 60u + m) * 60u + sec + (hundredths >= 50 ? 1u : 0u);
  if (secondBefore) total = total == 0 ? 24 * 3600 : total - 1;
  char text[16];
  std::snprintf(text, sizeof text, "%02u:%02u:%02u", total / 3600,
                total / 60 % 60, total % 60);
  return text;
}

void CheckLaunch() {
  // An empty COMSPEC names no program: the host answers "not found".
  const SimLaunch& launch = simLog().launches.back();
  if (launch.tail.size() > 126) {
    Broken("a command tail longer than DOS carries");
  }
  // Launched in the second the clock shows the start time, which ends the
  // "Tarvo Executing:" line (row 13 on; a long command starts on the next
  // row, and the time too when it does not fit). "At:" cannot come from the
  // command, which shows in capitals. The clock may have passed into the
  // next second since the comparison.
  std::string lines;
  for (int row = 13; row <= 16; ++row) lines += simRowText(row);
  const size_t label = lines.find("  At: ");
  if (label == std::string::npos) Broken("launched without the executing line");
  size_t at = label + 6;
  while (at < lines.size() && lines[at] == ' ') ++at;
  const std::string shown = lines.substr(at, 8);
  if (shown != ClockText(false) && shown != ClockText(true)) {
    Broken("launched at " + ClockText(false) + " for a start time of " + shown);
  }
  // The command runs with the start-up handlers in place.
  if (dosGetVector(kVectorTimer) != nullptr ||
      dosGetVector(kVectorKeyboard) != nullptr) {
    Broken("a command launched with the program's interrupt handlers hooked");
  }
}

void CheckMemoryChain() {
  if (!memoryChainIntact()) Broken("DOS memory chain damaged");
}

void CheckEnd(int result) {
  CheckMemoryChain();
  if (result == kSimTimedOut) return;  // still waiting for its time
  if (result == kSimReturned) Broken("the main routine returned");
  if (result != 0 || simLog().exitStatus != 0) {
    Broken("ended with status " + std::to_string(result));
  }
  // The one ending path puts back what the program found.
  if (dosGetVector(kVectorTimer) != nullptr ||
      dosGetVector(kVectorKeyboard) != nullptr) {
    Broken("ended with its interrupt handlers hooked");
  }
  const PcScreen screen = pcScreen();
  if (screen.rows != kStandardRows) {
    Broken("ended with " + std::to_string(screen.rows) + " rows");
  }
  if (screen.cursorShape != config.cursorShape) {
    Broken("ended without the start-up cursor");
  }
  CheckScreen();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  input = FuzzInput{data, size, 0};
  config = Machine();
  AddTypist(config);
  AddKeys(config);
  loadProgram(config);
  simOnShow(CheckScreen);
  simOnLaunch(CheckLaunch);
  const int result = simRun(tarvoStart);
  CheckEnd(result);
  return 0;
}
