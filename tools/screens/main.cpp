// tarvo_screens: the program's screens as SVG pictures, drawn from the
// simulated PC of the unit tests with a fixed clock and scripted keys, so
// that every run draws the same bytes.
//
//   tarvo_screens DIR            writes the pictures into DIR
//   tarvo_screens --check DIR    fails when a picture in DIR differs from
//                                what this program draws now
#include <stdio.h>
#include <string.h>

#include <fstream>
#include <string>
#include <vector>

#include "app/tarvo.h"
#include "hosts/shared/pacing.h"
#include "hosts/sim/sim_host.h"
#include "machine/machine.h"
#include "test_support/program_start.h"
#include "tools/screens/read_file.h"
#include "tools/screens/svg_screen.h"

namespace {

// The terminal host shows at most 70 frames a second; the animation keeps
// its pace.
constexpr auto kTerminalFrameMicros =
    static_cast<uint32_t>(sharedHost::kFrameIntervalNs / 1000);
// The banner's pause is the first wait of a second or more after its
// explode; the next frame opens the input window.
constexpr uint64_t kPauseMicros = 1000000;

// Ticks of the scripted entry: the time at 120, the command at 147.
constexpr uint32_t kTimeTick = 120;
constexpr uint32_t kCommandTick = 147;

struct Picture {
  std::string name;
  std::string svg;
};

// A VGA on 25 rows, started at noon on a fixed day.
SimConfig baseConfig() {
  SimConfig config;
  config.year = 2026;
  config.month = 12;
  config.day = 20;
  config.hours = 12;
  config.minutes = 0;
  config.seconds = 0;
  config.hundredths = 0;
  return config;
}

// A monochrome display adapter in mode 7.
SimConfig monochrome(SimConfig config) {
  config.combinationCode = kCombinationMda;
  config.egaBios = false;
  config.crtcPort = kMonoCrtcPort;
  config.videoMode = kModeMono80;
  return config;
}

void typeLine(std::vector<SimKey>& keys, uint32_t tick, const char* text) {
  for (const char* p = text; *p != '\0'; ++p) {
    keys.push_back({tick++, static_cast<uint16_t>(static_cast<uint8_t>(*p))});
  }
  keys.push_back({tick, kKeyEnter});
}

// Start time 12:00:30, command "dir".
SimConfig withEntry(SimConfig config) {
  typeLine(config.keys, kTimeTick, "12:00:30");
  typeLine(config.keys, kCommandTick, "dir");
  return config;
}

// The screen `seconds` of virtual time after the program started.
bool screenAt(SimConfig config, uint32_t seconds, ScreenShot& shot) {
  config.limitSeconds = seconds;
  loadProgram(config);
  if (simRun(tarvoStart) != kSimTimedOut) {
    fprintf(stderr, "tarvo_screens: the program ended before %u s\n", seconds);
    return false;
  }
  shot = TakeScreenShot(pcScreen());
  return true;
}

// Every new screen of the banner's explode with the virtual time it was
// shown, and the time the input window replaces it after the pause.
bool explodeFrames(std::vector<TimedShot>& frames, uint64_t& endMicros) {
  SimConfig config = baseConfig();
  config.showMicroseconds = kTerminalFrameMicros;
  config.limitSeconds = 7;
  loadProgram(config);
  std::vector<TimedShot> shown;
  simOnShow([&shown] {
    ScreenShot shot = TakeScreenShot(pcScreen());
    // The first show is the console's start hiding the cursor on the screen
    // as the program found it: the animation's first frame.
    if (shown.empty()) {
      shown.push_back({0, std::move(shot)});
    } else if (shot.cells != shown.back().shot.cells) {
      shown.push_back({simMicroseconds(), std::move(shot)});
    }
  });
  const int result = simRun(tarvoStart);
  simOnShow(nullptr);
  if (result != kSimTimedOut) {
    fprintf(stderr, "tarvo_screens: the program ended during the banner\n");
    return false;
  }
  for (size_t i = 1; i < shown.size(); ++i) {
    if (shown[i].startMicros - shown[i - 1].startMicros >= kPauseMicros) {
      frames.assign(shown.begin(), shown.begin() + static_cast<long>(i));
      endMicros = shown[i].startMicros;
      return true;
    }
  }
  fprintf(stderr, "tarvo_screens: no pause after the banner's explode\n");
  return false;
}

bool drawAll(std::vector<Picture>& pictures) {
  ScreenShot shot;
  // The moments the startup tests look at: inside the banner's pause,
  // inside the pause after the confirmation, and once the clock line shows.
  if (!screenAt(baseConfig(), 3, shot)) return false;
  pictures.push_back({"banner.svg", SvgPicture(shot, "Tarvo: the banner")});
  if (!screenAt(withEntry(baseConfig()), 13, shot)) return false;
  pictures.push_back(
      {"windows.svg",
       SvgPicture(shot, "Tarvo: both windows, a time and a command entered")});
  if (!screenAt(withEntry(baseConfig()), 18, shot)) return false;
  pictures.push_back(
      {"waiting.svg", SvgPicture(shot, "Tarvo: waiting for 12:00:30")});
  if (!screenAt(withEntry(monochrome(baseConfig())), 18, shot)) return false;
  pictures.push_back(
      {"waiting-mono.svg",
       SvgPicture(shot, "Tarvo: waiting, on a monochrome adapter")});

  std::vector<TimedShot> frames;
  uint64_t endMicros = 0;
  if (!explodeFrames(frames, endMicros)) return false;
  pictures.push_back({"explode.svg", SvgAnimation(frames, endMicros,
                                                  "Tarvo: the banner opens")});
  return true;
}

bool writeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  return static_cast<bool>(out);
}

int usage() {
  fprintf(
      stderr,
      "usage: tarvo_screens DIR          write the screen pictures into DIR\n"
      "       tarvo_screens --check DIR  fail when a picture in DIR differs\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const bool check = argc == 3 && strcmp(argv[1], "--check") == 0;
  if (!(argc == 2 && argv[1][0] != '-') && !check) return usage();
  const std::string dir = argv[argc - 1];

  std::vector<Picture> pictures;
  if (!drawAll(pictures)) return 2;

  int differing = 0;
  for (const Picture& picture : pictures) {
    const std::string path = dir + "/" + picture.name;
    std::string old;
    const bool same = readFile(path, old) && old == picture.svg;
    if (check) {
      if (!same) {
        fprintf(stderr, "%s no longer matches what tarvo_screens draws\n",
                path.c_str());
        ++differing;
      }
    } else if (!same) {
      if (!writeFile(path, picture.svg)) {
        fprintf(stderr, "tarvo_screens: cannot write %s\n", path.c_str());
        return 2;
      }
      printf("wrote %s (%zu bytes)\n", path.c_str(), picture.svg.size());
    }
  }
  if (differing != 0) {
    fprintf(stderr,
            "Regenerate the pictures with:  cmake --build <build folder> "
            "--target screens\n"
            "(or: tarvo_screens %s), look at them and commit them.\n",
            dir.c_str());
    return 1;
  }
  return 0;
}
