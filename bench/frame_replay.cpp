// Replays a recorded run (tarvo_run_recorder) through the terminal renderer
// or through a small ncurses program of our own, on the same terminfo entry
// ($TERM) and in the same palette, and prints per frame kind the frames
// and the bytes written. Under callgrind (--collect-atstart=no) only the
// frames of one kind are counted: what the terminal host does for a frame
// (renderIf: drawsCells, which decides its pacing, then render), or ncurses'
// cursor visibility and doupdate.
//
//   tarvo_frame_replay tarvo|ncurses FRAMES [--palette terminal|cube]
//                      [--kind KIND] [--out BYTES]
//
// --out writes every byte sent, and BYTES.frames the offset where each
// frame's bytes end, one a line, for bench/frame_check.py.
#include <fcntl.h>
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <valgrind/callgrind.h>
#include <wchar.h>

#include <string>
#include <vector>

#include "bench/frame_record.h"
#include "hosts/shared/cp437.h"
#include "hosts/shared/pc_colours.h"
#include "hosts/shared/test_support/owned_screen.h"
#include "hosts/terminal/render.h"
#include "hosts/terminal/test_support/terminal_caps_fixture.h"

// ncurses last: its macros (lines, columns, ...) would clash above.
#include <curses.h>

using terminalHost::capsFrom;
using terminalHost::Palette;
using terminalHost::readTerminfoEntry;
using terminalHost::ScreenRenderer;
using terminalHost::TerminalCaps;
using terminalHost::TerminfoValues;

namespace {

struct Options {
  bool ncurses = false;
  const char* frames = nullptr;
  bool cube = true;
  int kind = -1;  // the kind counted under callgrind; -1 none
  const char* out = nullptr;
};

struct Totals {
  int frames[kFrameKinds] = {};
  size_t bytes[kFrameKinds] = {};
  // The renderer's drawsCells before each frame (the host's pacing), 1 or 0.
  std::string draws;
};

// Counted by callgrind only while a frame of the chosen kind is drawn.
struct Counted {
  bool on;
  explicit Counted(bool counted) : on(counted) {
    if (on) CALLGRIND_TOGGLE_COLLECT;
  }
  ~Counted() {
    if (on) CALLGRIND_TOGGLE_COLLECT;
  }
};

int replayTarvo(const Options& o, const std::vector<RecordedFrame>& frames,
                Totals& totals, std::string& sent, std::vector<size_t>& ends) {
  const char* term = getenv("TERM");
  TerminfoValues values;
  if (term == nullptr || !readTerminfoEntry(term, values)) {
    fprintf(stderr, "tarvo_frame_replay: no terminfo entry for TERM\n");
    return 2;
  }
  TerminalCaps caps = capsFrom(values, true);
  caps.palette = o.cube ? Palette::kCube : Palette::kTerminal;
  ScreenRenderer renderer(std::move(caps));
  renderer.setTerminalSize(frames.front().rows, frames.front().cols);
  OwnedScreen screen;
  for (const RecordedFrame& f : frames) {
    screen.rows = f.rows;
    screen.cols = f.cols;
    screen.cells = f.cells;
    screen.touched = f.touched;
    screen.mono = f.mono;
    screen.cursorRow = f.cursorRow;
    screen.cursorCol = f.cursorCol;
    screen.cursorShape = f.cursorShape;
    screen.charHeight = f.charHeight;
    const PcScreen view = screen.view();
    if (f.kind == FrameKind::kFullRedraw) renderer.forget();
    std::string out;
    bool draws = false;
    {
      const Counted counted(static_cast<int>(f.kind) == o.kind);
      renderer.renderIf(
          view,
          [&draws](bool cells) {
            draws = cells;
            return true;
          },
          out);
    }
    totals.draws += draws ? '1' : '0';
    const int k = static_cast<int>(f.kind);
    ++totals.frames[k];
    totals.bytes[k] += out.size();
    sent += out;
    ends.push_back(sent.size());
  }
  return 0;
}

// The colour pair of a PC attribute's colours: 1 + foreground × 8 +
// background.
short pairOf(uint8_t attribute) {
  return static_cast<short>(1 + (attribute & 0x0F) * 8 + (attribute >> 4 & 7));
}

int replayNcurses(const Options& o, const std::vector<RecordedFrame>& frames,
                  Totals& totals, std::string& sent,
                  std::vector<size_t>& ends) {
  setlocale(LC_ALL, "C.UTF-8");
  // ncurses asks its output for the size; a file has none.
  setenv("LINES", std::to_string(frames.front().rows).c_str(), 1);
  setenv("COLUMNS", std::to_string(frames.front().cols).c_str(), 1);
  FILE* output = tmpfile();
  FILE* input = fopen("/dev/null", "r");
  if (output == nullptr || input == nullptr) return 2;
  SCREEN* screen = newterm(nullptr, output, input);
  if (screen == nullptr) {
    fprintf(stderr, "tarvo_frame_replay: newterm failed\n");
    return 2;
  }
  start_color();
  // As a program that leaves the terminal's own colours where it draws none:
  // ncurses then takes no colours for the terminal's default.
  use_default_colors();
  for (int pc = 0; pc < 16; ++pc) {
    for (int back = 0; back < 8; ++back) {
      const int fg = o.cube ? sharedHost::kCubeOfPc[pc]
                            : sharedHost::kAnsiOfPc[pc & 7] + (pc & 8);
      const int bg =
          o.cube ? sharedHost::kCubeOfPc[back] : sharedHost::kAnsiOfPc[back];
      init_pair(pairOf(static_cast<uint8_t>(back << 4 | pc)),
                static_cast<short>(fg), static_cast<short>(bg));
    }
  }
  // The output so far (newterm's and start_color's) goes before the first
  // frame.
  fflush(output);
  bool cursorHidden = false;  // as newterm leaves it
  const std::vector<uint16_t>* before = nullptr;
  const std::vector<uint8_t>* beforeTouched = nullptr;
  for (const RecordedFrame& f : frames) {
    for (int r = 0; r < f.rows; ++r) {
      for (int c = 0; c < f.cols; ++c) {
        const size_t i = static_cast<size_t>(r * f.cols + c);
        if (f.touched[i] == 0) continue;
        if (before != nullptr && before->size() == f.cells.size() &&
            (*before)[i] == f.cells[i] && (*beforeTouched)[i] != 0) {
          continue;
        }
        const uint8_t attribute = static_cast<uint8_t>(f.cells[i] >> 8);
        wchar_t text[2] = {0, 0};
        mbstowcs(text,
                 sharedHost::cp437ToUtf8(static_cast<uint8_t>(f.cells[i])), 1);
        cchar_t cell;
        setcchar(&cell, text, (attribute & 0x80) != 0 ? A_BLINK : A_NORMAL,
                 pairOf(attribute), nullptr);
        mvadd_wch(r, c, &cell);
      }
    }
    // A hidden cursor may stay wherever the update leaves it.
    const bool hidden = (f.cursorShape & kCursorOff) != 0;
    leaveok(stdscr, hidden ? TRUE : FALSE);
    if (!hidden) move(f.cursorRow, f.cursorCol);
    wnoutrefresh(stdscr);
    if (f.kind == FrameKind::kFullRedraw) clearok(curscr, TRUE);
    fflush(output);
    const long start = ftell(output);
    {
      const Counted counted(static_cast<int>(f.kind) == o.kind);
      // curs_set writes at once, and only on a change: part of the frame.
      if (hidden != cursorHidden) curs_set(hidden ? 0 : 1);
      cursorHidden = hidden;
      doupdate();
    }
    fflush(output);
    const long end = ftell(output);
    const int k = static_cast<int>(f.kind);
    ++totals.frames[k];
    totals.bytes[k] += static_cast<size_t>(end - start);
    ends.push_back(static_cast<size_t>(end));
    before = &f.cells;
    beforeTouched = &f.touched;
  }
  endwin();
  delscreen(screen);
  fflush(output);
  rewind(output);
  char buffer[65536];
  size_t got = 0;
  while ((got = fread(buffer, 1, sizeof buffer, output)) > 0) {
    sent.append(buffer, got);
  }
  fclose(output);
  fclose(input);
  return 0;
}

int usage() {
  fprintf(stderr,
          "usage: tarvo_frame_replay tarvo|ncurses FRAMES [--palette "
          "terminal|cube] [--kind KIND] [--out BYTES]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  Options o;
  const std::string who = argv[1];
  if (who != "tarvo" && who != "ncurses") return usage();
  o.ncurses = who == "ncurses";
  o.frames = argv[2];
  for (int i = 3; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--palette" && i + 1 < argc) {
      o.cube = strcmp(argv[++i], "cube") == 0;
    } else if (a == "--kind" && i + 1 < argc) {
      const std::string name = argv[++i];
      for (int k = 0; k < kFrameKinds; ++k) {
        if (name == frameKindName(static_cast<FrameKind>(k))) o.kind = k;
      }
      if (o.kind < 0) return usage();
    } else if (a == "--out" && i + 1 < argc) {
      o.out = argv[++i];
    } else {
      return usage();
    }
  }
  std::vector<RecordedFrame> frames;
  if (!readFrames(o.frames, frames) || frames.empty()) {
    fprintf(stderr, "tarvo_frame_replay: cannot read %s\n", o.frames);
    return 2;
  }
  Totals totals;
  std::string sent;
  std::vector<size_t> ends;
  const int status = o.ncurses ? replayNcurses(o, frames, totals, sent, ends)
                               : replayTarvo(o, frames, totals, sent, ends);
  if (status != 0) return status;
  if (o.out != nullptr) {
    FILE* out = fopen(o.out, "wb");
    FILE* index = fopen((std::string(o.out) + ".frames").c_str(), "w");
    if (out == nullptr || index == nullptr) return 2;
    fwrite(sent.data(), 1, sent.size(), out);
    for (size_t end : ends) fprintf(index, "%zu\n", end);
    fclose(out);
    fclose(index);
  }
  for (int k = 0; k < kFrameKinds; ++k) {
    printf("%s %d frames %zu bytes\n", frameKindName(static_cast<FrameKind>(k)),
           totals.frames[k], totals.bytes[k]);
  }
  if (!totals.draws.empty()) printf("draws %s\n", totals.draws.c_str());
  return 0;
}
