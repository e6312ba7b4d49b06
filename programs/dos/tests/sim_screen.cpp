// Dumps the banner screen as the simulated host shows it, in FEEDER.COM's
// snap format (rows, columns, video mode, then the cells), so that the
// DOSBox tests can compare TARVO.COM's screen with it cell for cell.
//
// Usage: tarvo_sim_screen FILE
#include <stdio.h>

#include <vector>

#include "app/tarvo.h"
#include "hosts/sim/sim_host.h"
#include "test_support/program_start.h"

namespace {

std::vector<uint8_t> screen;

void Capture() {
  const PcScreen s = pcScreen();
  screen.assign({s.rows, s.cols, static_cast<uint8_t>(s.mono ? 7 : 3)});
  for (int i = 0; i < s.rows * s.cols; ++i) {
    screen.push_back(static_cast<uint8_t>(s.cells[i]));
    screen.push_back(static_cast<uint8_t>(s.cells[i] >> 8));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fputs("usage: tarvo_sim_screen FILE\n", stderr);
    return 2;
  }
  // A VGA, as DOSBox's machine=vgaonly; Esc two seconds into the banner's
  // pause, long after its explode. The last screen shown before it is the
  // banner at rest.
  SimConfig config;
  config.keys = {{36, kKeyEsc}};
  loadProgram(config);
  simOnShow([] {
    if (simTicks() < 36) Capture();
  });
  simRun(tarvoStart);
  FILE* out = fopen(argv[1], "wb");
  if (out == nullptr ||
      fwrite(screen.data(), 1, screen.size(), out) != screen.size() ||
      fclose(out) != 0) {
    perror(argv[1]);
    return 1;
  }
  return 0;
}
