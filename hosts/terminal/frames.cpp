#include "hosts/terminal/frames.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "hosts/shared/pacing.h"
#include "hosts/shared/placement.h"
#include "hosts/terminal/clock.h"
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
  int terminfoRows = 0;   // terminfo's lines and cols, for a terminal that
  int terminfoCols = 0;   // does not say its size
  bool pending = false;   // the screen changed and is not shown yet
  std::string modeClear;  // a mode set's clearing, sent with the frame
  bool framed = false;    // a frame of cells was written (lastFrame
  int64_t lastFrame = 0;  // is valid), and when it counts as written
  uint8_t modeRows = kStandardRows;  // rows of the current video mode
  // Keys were typed while the command ran, so its cursor was not asked for:
  // the terminal's cursor stays where the command left it until the program
  // draws again.
  bool cursorUnknown = false;
};

struct Bell {
  std::string bytes;  // terminfo bel
  sharedHost::BellPacing pacing;
};

Frames frames;
Bell bell;

// True when the program has drawn since a command whose cursor is not
// known: a written cell, or a mode set's clearing.
bool drewSinceCommand() {
  return !frames.modeClear.empty() || sharedHost::anyTouched(pcScreen());
}

// Nanoseconds until a frame that changes cells (`cells`), or does not, may
// be written.
int64_t frameWaitFor(bool cells) {
  return sharedHost::frameWaitNanos(frames.framed,
                                    monotonicNanos() - frames.lastFrame, cells);
}

// Writes the pending frame, when there is one, at once or (`paced`) when
// its slot has come; the nanoseconds until then when it has not.
int64_t writeFrame(bool paced) {
  noteScreenChanged();
  ringPendingBell();
  if (!frames.pending || !frames.renderer || !rawActive()) return 0;
  if (frames.cursorUnknown) {
    // Nothing drawn since the command: the cursor stays where it left it.
    if (!drewSinceCommand()) {
      frames.pending = false;
      return 0;
    }
    frames.cursorUnknown = false;
  }
  // Whether the frame changes cells on the terminal (else it only moves,
  // shows or hides the cursor), as the renderer's record of what the
  // terminal shows tells: a repaint after the terminal was forgotten changes
  // every cell it draws, though video memory has not changed.
  bool cells = !frames.modeClear.empty();
  int64_t wait = 0;
  const auto slotCome = [&](bool draws) {
    cells = cells || draws;
    if (paced) wait = frameWaitFor(cells);
    return wait <= 0;
  };
  std::string body;
  if (!frames.renderer->renderIf(pcScreen(), slotCome, body)) return wait;
  std::string frame = std::move(frames.modeClear);
  frames.modeClear.clear();
  frame += body;
  frames.pending = false;
  if (frame.empty()) return 0;
  writeAll(frame);
  if (cells) {
    frames.lastFrame = sharedHost::frameWrittenAt(
        frames.framed, frames.lastFrame, monotonicNanos());
    frames.framed = true;
  }
  return 0;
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

int64_t showFrame() { return writeFrame(true); }

void showFrameNow() { writeFrame(false); }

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
  bell.pacing.pending = true;
  ringPendingBell();
}

void ringPendingBell() {
  if (!bell.pacing.pending) return;
  if (!rawActive()) {
    bell.pacing.pending = false;
    return;
  }
  if (bell.pacing.ringsAt(nanosBetween(timespec{}, monotonicNow()))) {
    writeAll(bell.bytes);
  }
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

int shownTop() { return frames.renderer ? frames.renderer->shownTop() : 0; }

bool hasRenderer() { return frames.renderer != nullptr; }

std::string leaveBytes(const PcScreen& screen) {
  return frames.renderer ? frames.renderer->leave(screen) : std::string();
}

}  // namespace terminalHost
