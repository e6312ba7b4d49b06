// Everything the machine asks its host (host.h), each answered in a line or
// two by the part of the terminal host whose job it is:
//
//   start.cpp           start-up (terminalStart, main's) and power-on
//   capabilities.cpp    every terminfo capability, read once from one table
//   terminal_modes.cpp  raw and cooked modes, the bytes every way out writes
//   signals.cpp         the signal handlers and what they leave for a wake
//   poll.cpp            the terminal's part of the wake every host shares
//                       (hosts/shared/wake.h): signals, keys, the frame,
//                       input and the wait (poll.h lists them)
//   clock.cpp           ticks since power-on, the time of day and the date
//   input.cpp           reading the terminal, the key decoder, the cursor query
//   frames.cpp          the renderer, the terminal's size, frame and bell
//                       pacing
//   launch.cpp          a command as a job on the terminal, and after it
//   ending.cpp          the ways out: exit, a quit from outside
//   os_linux.cpp        what differs from one Unix to another (os.h): the
//                       system's own quit signals, a file's times to the
//                       nanosecond, its terminfo folders; the rest is POSIX
//
// Calls run one way: the wake (poll.cpp) calls signals, clock, input,
// frames and the ways out; ending.cpp calls launch.cpp, and both call
// frames.cpp and input.cpp; frames.cpp and input.cpp call neither each other
// nor anything above them.
//
// The parts that need no terminal: render.cpp (video memory to terminal
// bytes), key_decoder.cpp and key_sequences.cpp (terminal bytes to PC
// keys), command_line.cpp (the shell's arguments); what every host shares
// (ticks, the halt and the pacing of frames and the bell, the PC's colours
// and keys, code page 437, the command tail as text, the cursor after a
// command) is in hosts/shared.
//
// Their arithmetic is in timing.h and start_choices.h, where the unit tests
// reach it.

#include "hosts/shared/placement.h"
#include "hosts/terminal/clock.h"
#include "hosts/terminal/ending.h"
#include "hosts/terminal/frames.h"
#include "hosts/terminal/input.h"
#include "hosts/terminal/launch.h"
#include "hosts/terminal/poll.h"
#include "hosts/terminal/start.h"
#include "machine/emulated/host.h"
#include "machine/machine.h"

using namespace terminalHost;

void hostPowerOn(HostSetup& setup) { powerOn(setup); }

// A frame is shown while the program waits, not in the middle of its work
// (a refresh polls the status port as it copies).
void hostPoll(uint16_t waitMs) {
  wake({waitMs, false, waitMs > 0 ? Pace::kLater : Pace::kNone});
}

void hostPollKeyboard(uint16_t waitMs) {
  wake({waitMs, true, waitMs > 0 ? Pace::kLater : Pace::kNone});
}

void hostTimeOfDay(uint8_t& hours, uint8_t& minutes, uint8_t& seconds,
                   uint8_t& hundredths) {
  const DosTime now = localTimeOfDay();
  hours = now.hours;
  minutes = now.minutes;
  seconds = now.seconds;
  hundredths = now.hundredths;
}

void hostDate(uint16_t& year, uint8_t& month, uint8_t& day) {
  const DosDate today = localDate();
  year = today.year;
  month = today.month;
  day = today.day;
}

// Refreshes are paced so that the animations can be seen. While a line is
// typed the cursor shows, and there each echo need not wait out a frame of
// its own: typed-ahead and pasted keys go at full speed, and the last echo
// is shown at the next wait for a key. Either way the clock and the
// keyboard go on while the host holds the processor.
void hostShow() {
  wake({0, false,
        sharedHost::cursorVisible(pcScreen()) ? Pace::kLater : Pace::kWait});
}

void hostModeSet(uint8_t rows) { noteModeSet(rows); }

void hostBell() { ringBell(); }

uint8_t hostExec(const uint8_t* program, const uint8_t* tail) {
  showFrameNow();
  return launchCommand(program, tail, localeIsUtf8());
}

void hostExit(uint8_t status) { exitProgram(status); }
