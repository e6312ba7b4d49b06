#include "hosts/terminal/frames.h"

#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "hosts/pc/placement.h"
#include "hosts/terminal/clock.h"
#include "hosts/terminal/input.h"
#include "hosts/terminal/render.h"
#include "hosts/terminal/start_choices.h"
#include "hosts/terminal/terminal_modes.h"
#include "hosts/terminal/timing.h"

namespace terminalHost {
namespace {

struct Frames {
  std::unique_ptr<ScreenRenderer> renderer;  // video memory to terminal bytes
  int termRows = 0;                          // the terminal's size: rows ...
  int termCols = 0;                          // ... and columns
  int terminfoRows = 0;     // terminfo's lines and cols, for a terminal that
  int terminfoCols = 0;     // does not say its size
  bool pending = false;     // the screen changed and is not shown yet
  std::string modeClear;    // a mode set's clearing, sent with the frame
  bool framed = false;      // a frame of cells was written (lastFrame
  timespec lastFrame = {};  // is valid), and when
  std::vector<uint16_t> framedCells;  // video memory as that frame showed it
  uint8_t modeRows = kStandardRows;   // rows of the current video mode
  // Keys were typed while the command ran, so its cursor was not asked for:
  // the terminal's cursor stays where the command left it until the program
  // draws again.
  bool cursorUnknown = false;
};

struct Bell {
  std::string bytes;     // terminfo bel
  bool pending = false;  // the BIOS rang and the terminal has not yet
  bool belled = false;   // the terminal's bell has rung (last is valid)
  timespec last = {};    // when it rang
};

Frames frames;
Bell bell;

// True when the program has drawn since a command whose cursor is not
// known: a written cell, or a mode set's clearing.
bool drewSinceCommand() {
  return !frames.modeClear.empty() || hostPc::anyTouched(pcScreen());
}

// Whether the pending frame changes cells (else it only moves, shows or
// hides the cursor). Before the first, only cells the program wrote show.
bool changesCells() {
  if (!frames.modeClear.empty()) return true;
  const PcScreen screen = pcScreen();
  if (frames.framedCells.empty()) return hostPc::anyTouched(screen);
  const size_t count = static_cast<size_t>(screen.rows) * screen.cols;
  return count != frames.framedCells.size() ||
         memcmp(screen.cells, frames.framedCells.data(),
                count * sizeof(uint16_t)) != 0;
}

void keepFramedCells() {
  const PcScreen screen = pcScreen();
  frames.framedCells.assign(
      screen.cells,
      screen.cells + static_cast<size_t>(screen.rows) * screen.cols);
}

// Nanoseconds until a frame that changes cells (`cells`), or does not, may
// be written.
int64_t frameWaitFor(bool cells) {
  if (!frames.framed) return 0;
  return frameWaitNanos(true, nanosBetween(frames.lastFrame, monotonicNow()),
                        cells);
}

// Waits out the frame interval; the terminal's input is read meanwhile, so
// that keys typed during an animation reach the machine with it (reading
// input changes no cell).
void waitForFrameSlot(bool cells) {
  for (int64_t wait = frameWaitFor(cells); wait > 0;
       wait = frameWaitFor(cells)) {
    if (!readInput(wait)) sleepFor(frameWaitFor(cells));
  }
}

}  // namespace

void setTerminfoSize(int rows, int cols) {
  frames.terminfoRows = std::max(rows, 0);
  frames.terminfoCols = std::max(cols, 0);
}

void readTerminalSize() {
  struct winsize size = {};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 &&
      size.ws_col > 0) {
    frames.termRows = size.ws_row;
    frames.termCols = size.ws_col;
    return;
  }
  frames.termRows = frames.terminfoRows;
  frames.termCols = frames.terminfoCols;
}

int terminalRows() { return frames.termRows; }

int terminalCols() { return frames.termCols; }

void startFrames(TerminalCaps caps, std::string bellBytes) {
  frames.renderer = std::make_unique<ScreenRenderer>(std::move(caps));
  frames.renderer->setTerminalSize(frames.termRows, frames.termCols);
  bell.bytes = std::move(bellBytes);
}

void resetFrames() { frames.modeRows = kStandardRows; }

void noteScreenChanged() {
  if (pcTakeScreenChanged()) frames.pending = true;
}

bool framePending() { return frames.pending; }

int64_t frameWait() {
  if (!frames.framed || !frames.pending) return 0;
  return frameWaitFor(changesCells());
}

void showFrame(Pace pace) {
  noteScreenChanged();
  ringPendingBell();
  if (!frames.pending || !frames.renderer || !rawActive()) return;
  if (frames.cursorUnknown) {
    // Nothing drawn since the command: the cursor stays where it left it.
    if (!drewSinceCommand()) {
      frames.pending = false;
      return;
    }
    frames.cursorUnknown = false;
  }
  const bool cells = changesCells();
  if (pace != Pace::kNow && frameWaitFor(cells) > 0) {
    if (pace == Pace::kLater) return;
    waitForFrameSlot(cells);
  }
  std::string frame = std::move(frames.modeClear);
  frames.modeClear.clear();
  frame += frames.renderer->render(pcScreen());
  frames.pending = false;
  if (frame.empty()) return;
  writeAll(frame);
  if (cells) {
    frames.lastFrame = monotonicNow();
    frames.framed = true;
    keepFramedCells();
  }
}

void repaintAll() {
  if (!frames.renderer) return;
  frames.renderer->setTerminalSize(frames.termRows, frames.termCols);
  frames.renderer->forget();
  frames.pending = true;
}

void noteModeSet(uint8_t rows) {
  if (frames.renderer) {
    int cleared = std::max(frames.modeRows, rows);
    frames.modeClear += frames.renderer->clearArea(cleared, kScreenCols);
  }
  frames.modeRows = rows;
  frames.pending = true;
}

void ringBell() {
  bell.pending = true;
  ringPendingBell();
}

void ringPendingBell() {
  if (!bell.pending) return;
  if (!rawActive()) {
    bell.pending = false;
    return;
  }
  timespec now = monotonicNow();
  if (!bellMayRing(bell.belled, nanosBetween(bell.last, now))) return;
  writeAll(bell.bytes);
  bell.last = now;
  bell.belled = true;
  bell.pending = false;
}

void forgetAfterCommand(bool cursorKnown) {
  frames.cursorUnknown = !cursorKnown;
  if (frames.renderer) {
    frames.renderer->setTerminalSize(frames.termRows, frames.termCols);
    frames.renderer->forget();
  }
  frames.modeClear.clear();
}

bool cursorLeftByCommand() { return frames.cursorUnknown; }

bool hasRenderer() { return frames.renderer != nullptr; }

std::string leaveBytes(const PcScreen& screen) {
  return frames.renderer ? frames.renderer->leave(screen) : std::string();
}

}  // namespace terminalHost
