#include "hosts/windows/screen.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "hosts/shared/pacing.h"
#include "hosts/shared/placement.h"
#include "hosts/shared/wake.h"
#include "hosts/windows/cells.h"
#include "hosts/windows/clock.h"
#include "hosts/windows/console.h"
#include "machine/emulated/emulated_machine.h"

namespace windowsHost {
namespace {

using sharedHost::frameWaitNanos;
using sharedHost::kNanosPerSecond;

// Blinking characters turn every 9 timer ticks, about half a second (a
// VGA turns them every 16 of its 70 frames), so that their turns fall in
// with the wake-ups the waiting program makes anyway for the clock line's
// tick, every 18th: a turn due within kBlinkSlackNs of any wake is taken
// there, which brings the turns in step with the ticks. At the VGA's own pace a
// waiting console would wake 4.4 times a second for the blink alone.
constexpr int64_t kBlinkHalfPeriodNs =
    sharedHost::nanosOfCycles(9ull * kPitDivisor);
constexpr int64_t kBlinkSlackNs = 150 * sharedHost::kNanosPerMilli;

struct Frames {
  // The console's cells where the PC screen is: what cells the program has
  // not written show (ground), and what the last frame left (shown).
  std::vector<CHAR_INFO> ground;
  std::vector<CHAR_INFO> shown;
  int rows = 0;             // rows of both
  bool pending = false;     // the screen changed and is not shown yet
  bool framed = false;      // a frame of cells was written (lastFrame valid)
  int64_t lastFrame = 0;    // when it counts as written
  bool blinkShown = true;   // the blinking cells' half of the period
  int64_t blinkTurned = 0;  // when it began
  bool blinking = true;     // blinking cells turn at all
  // The cursor as the console has it: -1 before it is set.
  int cursorRow = -1;
  int cursorCol = -1;
  DWORD cursorSize = 0;
  bool cursorShown = true;
};

Frames frames;
sharedHost::BellPacing bell;

constexpr CHAR_INFO blankCell() {
  CHAR_INFO cell = {};
  cell.Char.UnicodeChar = L' ';
  cell.Attributes = static_cast<WORD>(kBlankCell >> 8);
  return cell;
}

// The rows of the PC screen the console's buffer has.
int rowsShown(const PcScreen& screen) {
  return std::clamp(bufferRowsFromOrigin(), 0, static_cast<int>(screen.rows));
}

void readConsoleCells(std::vector<CHAR_INFO>& cells, int rows) {
  cells.assign(static_cast<size_t>(rows) * kScreenCols, blankCell());
  if (rows == 0) return;
  const COORD origin = screenOrigin();
  SMALL_RECT area = {origin.X, origin.Y,
                     static_cast<SHORT>(origin.X + kScreenCols - 1),
                     static_cast<SHORT>(origin.Y + rows - 1)};
  ReadConsoleOutputW(consoleOutput(), cells.data(),
                     {kScreenCols, static_cast<SHORT>(rows)}, {0, 0}, &area);
}

// The ground and the shown cells cover `rows` rows: rows the console
// showed nothing of before are blank.
void coverRows(int rows) {
  if (rows == frames.rows) return;
  const size_t cells = static_cast<size_t>(rows) * kScreenCols;
  frames.ground.resize(cells, blankCell());
  frames.shown.resize(cells, blankCell());
  frames.rows = rows;
}

bool anyBlinking(const PcScreen& screen) {
  const int cells = frames.rows * screen.cols;
  for (int i = 0; i < cells; ++i) {
    if (screen.touched[i] != 0 && blinks(screen.cells[i])) return true;
  }
  return false;
}

// Turns the blinking cells when their half period is over.
void turnBlink() {
  if (!frames.blinking) {
    frames.blinkShown = true;
    return;
  }
  const int64_t now = monotonicNanos();
  if (now - frames.blinkTurned < kBlinkHalfPeriodNs - kBlinkSlackNs) return;
  frames.blinkShown = !frames.blinkShown;
  frames.blinkTurned = now;
}

// The cells of one row as they should show now.
void wantedRow(const PcScreen& screen, int row, CHAR_INFO* out) {
  for (int col = 0; col < kScreenCols; ++col) {
    const int index = row * screen.cols + col;
    out[col] = screen.touched[index] != 0
                   ? cellToCharInfo(screen.cells[index], screen.mono,
                                    frames.blinkShown)
                   : frames.ground[static_cast<size_t>(index)];
  }
}

// Writes the rows that differ from what the console shows, each run of
// them in one call; true when any did.
bool writeChangedRows(const PcScreen& screen) {
  const COORD origin = screenOrigin();
  std::vector<CHAR_INFO> wanted(static_cast<size_t>(frames.rows) * kScreenCols);
  std::vector<bool> changed(static_cast<size_t>(frames.rows), false);
  for (int row = 0; row < frames.rows; ++row) {
    CHAR_INFO* cells = &wanted[static_cast<size_t>(row) * kScreenCols];
    wantedRow(screen, row, cells);
    const CHAR_INFO* now =
        &frames.shown[static_cast<size_t>(row) * kScreenCols];
    changed[static_cast<size_t>(row)] =
        !std::equal(cells, cells + kScreenCols, now, sameCell);
  }
  bool any = false;
  for (int row = 0; row < frames.rows;) {
    if (!changed[static_cast<size_t>(row)]) {
      ++row;
      continue;
    }
    int end = row;
    while (end < frames.rows && changed[static_cast<size_t>(end)]) ++end;
    SMALL_RECT area = {origin.X, static_cast<SHORT>(origin.Y + row),
                       static_cast<SHORT>(origin.X + kScreenCols - 1),
                       static_cast<SHORT>(origin.Y + end - 1)};
    const CHAR_INFO* from = &wanted[static_cast<size_t>(row) * kScreenCols];
    WriteConsoleOutputW(consoleOutput(), from,
                        {kScreenCols, static_cast<SHORT>(end - row)}, {0, 0},
                        &area);
    std::copy(from, from + (end - row) * kScreenCols,
              &frames.shown[static_cast<size_t>(row) * kScreenCols]);
    any = true;
    row = end;
  }
  return any;
}

// The console's cursor to the PC's cursor cell.
void moveCursor(const PcScreen& screen) {
  const COORD origin = screenOrigin();
  SetConsoleCursorPosition(consoleOutput(),
                           {static_cast<SHORT>(origin.X + screen.cursorCol),
                            static_cast<SHORT>(origin.Y + screen.cursorRow)});
  frames.cursorRow = screen.cursorRow;
  frames.cursorCol = screen.cursorCol;
}

void placeCursor(const PcScreen& screen) {
  const bool visible = sharedHost::cursorVisible(screen);
  const DWORD size = cursorPercent(screen.cursorShape, screen.charHeight);
  if (visible && (screen.cursorRow != frames.cursorRow ||
                  screen.cursorCol != frames.cursorCol)) {
    moveCursor(screen);
  }
  if (visible != frames.cursorShown || (visible && size != frames.cursorSize)) {
    // A hidden cursor keeps the size it had: the console wants one.
    const DWORD kept = frames.cursorSize == 0 ? size : frames.cursorSize;
    const CONSOLE_CURSOR_INFO info = {visible ? size : kept,
                                      visible ? TRUE : FALSE};
    SetConsoleCursorInfo(consoleOutput(), &info);
    frames.cursorShown = visible;
    if (visible) frames.cursorSize = size;
  }
}

// Whether the pending frame changes cells (else it only moves, shows or
// hides the cursor).
bool changesCells(const PcScreen& screen) {
  std::vector<CHAR_INFO> row(kScreenCols);
  for (int r = 0; r < frames.rows; ++r) {
    wantedRow(screen, r, row.data());
    if (!std::equal(row.begin(), row.end(),
                    &frames.shown[static_cast<size_t>(r) * kScreenCols],
                    sameCell)) {
      return true;
    }
  }
  return false;
}

int64_t frameWaitFor(bool cells) {
  return frameWaitNanos(frames.framed, monotonicNanos() - frames.lastFrame,
                        cells);
}

// Notes that video memory changed, if it did.
void noteScreenChanged() {
  if (pcTakeScreenChanged()) frames.pending = true;
}

}  // namespace

void takeConsoleScreen() {
  readWindow();
  const PcScreen screen = pcScreen();
  const int rows = rowsShown(screen);
  readConsoleCells(frames.ground, rows);
  frames.shown = frames.ground;
  frames.rows = rows;
  frames.cursorRow = frames.cursorCol = -1;
  // The cursor's look as the console has it, so that the first frame that
  // hides or shapes it is not taken for one that changes nothing.
  CONSOLE_CURSOR_INFO cursor = {};
  if (GetConsoleCursorInfo(consoleOutput(), &cursor)) {
    frames.cursorSize = cursor.dwSize;
    frames.cursorShown = cursor.bVisible != FALSE;
  }
  frames.blinking = true;
  frames.pending = true;
}

int64_t nanosToBlink() {
  if (!frames.blinking || !anyBlinking(pcScreen())) return -1;
  const int64_t now = monotonicNanos();
  const int64_t blink =
      std::max<int64_t>(kBlinkHalfPeriodNs - (now - frames.blinkTurned), 0);
  // A turn due shortly before the tick the machine needs waits for that
  // tick's wake-up.
  const int64_t tick = sharedHost::tickClock().nanosToNeededTick(now);
  return tick >= blink && tick - blink <= kBlinkSlackNs ? -1 : blink;
}

int64_t showFrame(bool paced) {
  noteScreenChanged();
  ringPendingBell();
  const PcScreen screen = pcScreen();
  coverRows(rowsShown(screen));
  // A turn of the blink alone is no animation's frame: it goes at once and
  // starts no interval, so that the clock line written just after it is
  // not held back for a wake-up of its own.
  const bool blinkOnly = !frames.pending;
  const bool blinkingBefore = frames.blinkShown;
  turnBlink();
  if (frames.blinkShown != blinkingBefore && anyBlinking(screen)) {
    frames.pending = true;
  }
  if (!frames.pending) return 0;
  const bool cells = changesCells(screen);
  if (paced && !blinkOnly) {
    const int64_t wait = frameWaitFor(cells);
    if (wait > 0) return wait;
  }
  frames.pending = false;
  if (writeChangedRows(screen) && !blinkOnly) {
    frames.lastFrame = sharedHost::frameWrittenAt(
        frames.framed, frames.lastFrame, monotonicNanos());
    frames.framed = true;
  }
  placeCursor(screen);
  return 0;
}

bool framePending() { return frames.pending; }

void repaintAll() {
  readWindow();
  std::fill(frames.shown.begin(), frames.shown.end(), CHAR_INFO{});
  frames.cursorRow = frames.cursorCol = -1;
  frames.blinking = true;
  frames.pending = true;
}

void noteModeSet(uint8_t rows) {
  // Rows a taller mode had and this one has not are cleared at once: the
  // frames cover only the rows of the mode.
  const COORD origin = screenOrigin();
  for (int row = rows; row < frames.rows; ++row) {
    const COORD start = {origin.X, static_cast<SHORT>(origin.Y + row)};
    DWORD written = 0;
    FillConsoleOutputCharacterW(consoleOutput(), L' ', kScreenCols, start,
                                &written);
    FillConsoleOutputAttribute(consoleOutput(), kBlankCell >> 8, kScreenCols,
                               start, &written);
  }
  // The BIOS clears the screen to light grey on black: that is the ground
  // now.
  coverRows(std::clamp(bufferRowsFromOrigin(), 0, static_cast<int>(rows)));
  std::fill(frames.ground.begin(), frames.ground.end(), blankCell());
  frames.pending = true;
}

void showLastFrame() {
  frames.blinking = false;
  frames.blinkShown = true;
  frames.pending = true;
  showFrame(false);
  moveCursor(pcScreen());
}

void ringBell() {
  bell.pending = true;
  ringPendingBell();
}

void ringPendingBell() {
  if (!bell.ringsAt(monotonicNanos())) return;
  DWORD written = 0;
  WriteConsoleW(consoleOutput(), L"\a", 1, &written, nullptr);
}

}  // namespace windowsHost
