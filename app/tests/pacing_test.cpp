// The pauses after the animations when showing a frame keeps the processor,
// as the terminal's pacing of about 70 frames a second does: the clock and
// the keyboard go on meanwhile, so every pause lasts its length from the
// animation's last frame, and a key typed while a window still grows does
// not cut the pause that follows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/tests/tarvo_fixture.h"

namespace tarvo_test {
namespace {

constexpr uint32_t kPacedShowMicroseconds = 1000000 / 70;
constexpr double kTickMicroseconds = 65536.0 * 1e6 / 1193182.0;

// One frame as shown: when, and the screen's rows.
struct Shown {
  uint64_t micros;
  std::vector<std::string> rows;
  bool operator==(const Shown& other) const { return rows == other.rows; }
};

std::vector<Shown> shown;

void RecordShow() {
  Shown s{simMicroseconds(), {}};
  for (int row = 1; row <= 25; ++row) s.rows.push_back(RowPicture(row));
  if (shown.empty() || !(shown.back() == s)) shown.push_back(s);
}

// The first frame at or after `from` whose row `row` (1-based) holds `text`.
size_t FirstWith(size_t from, int row, const std::string& text) {
  for (size_t i = from; i < shown.size(); ++i) {
    if (shown[i].rows[static_cast<size_t>(row - 1)].find(text) !=
        std::string::npos)
      return i;
  }
  return shown.size();
}

// The last frame of a run of frames that follow one another closely.
size_t LastOfAnimation(size_t first) {
  size_t last = first;
  while (last + 1 < shown.size() &&
         shown[last + 1].micros - shown[last].micros < 100000)
    ++last;
  return last;
}

double TicksBetween(size_t from, size_t to) {
  return static_cast<double>(shown[to].micros - shown[from].micros) /
         kTickMicroseconds;
}

TEST(PacedFrames, EveryPauseLastsItsLengthFromTheAnimationsLastFrame) {
  SimConfig config;
  config.showMicroseconds = kPacedShowMicroseconds;
  // A key while the banner still grows (about 0.11 s after the start), the
  // entries long after the windows are up.
  config.keys =
      Keys(2).type("x").at(140).line("12:01:00").at(170).line("dir").list();
  config.limitSeconds = 20;  // the windows have closed by then
  shown.clear();
  loadProgram(config);
  simOnShow(RecordShow);
  ASSERT_EQ(simRun(tarvoStart), kSimTimedOut) << ScreenDump();

  const size_t bannerDone = LastOfAnimation(FirstWith(0, 1, "╗"));
  ASSERT_LT(bannerDone, shown.size());
  ASSERT_LT(shown[bannerDone].micros, 600000u)
      << "the key came while the banner grew";
  const size_t inputDone = LastOfAnimation(FirstWith(0, 3, "╒"));
  const size_t timeShown = FirstWith(inputDone, 5, "Current Time Is 12:");
  // The two collapses are the last two animations shown.
  ASSERT_GT(shown.size(), 2u);
  size_t bannerCollapse = shown.size() - 1;
  while (bannerCollapse > 0 &&
         shown[bannerCollapse].micros - shown[bannerCollapse - 1].micros <
             100000) {
    --bannerCollapse;
  }
  ASSERT_LT(timeShown, bannerCollapse) << ScreenDump();

  struct Pause {
    const char* what;
    double ticks;
    double length;
  };
  const Pause pauses[] = {
      {"banner alone, a key typed while it grew",
       TicksBetween(bannerDone, bannerDone + 1), 91},
      {"time and date after the input window",
       TicksBetween(inputDone, timeShown), 18},
      {"banner's collapse after the input window's",
       TicksBetween(bannerCollapse - 1, bannerCollapse), 55},
  };
  for (const Pause& p : pauses) {
    SCOPED_TRACE(p.what);
    EXPECT_GE(p.ticks, p.length - 1);
    EXPECT_LE(p.ticks, p.length + 1);
  }
}

// Each show as the screen stood, its rows all, for a screen of 25 or 43.
struct Show {
  uint64_t micros;
  int rows;
  std::string picture;
};

std::vector<Show> shows;

void RecordEveryShow() {
  const int rows = pcScreen().rows;
  std::string picture;
  for (int row = 1; row <= rows; ++row) picture += RowPicture(row) + "\n";
  shows.push_back({simMicroseconds(), rows, picture});
}

// The banner's explode draws 17 frames (16 in its loop and the last at full
// size), each in a show of its own, one frame interval after the one before,
// from one interval after the screen is first shown: on 43 rows that is the
// mode set's clearing, which no show before it (the start-up's hidden
// cursor, which changes no cell) holds back.
TEST(PacedFrames, EveryExplodeFrameHasItsOwnSlotAlsoAfterTheModeSet) {
  struct Case {
    const char* tail;
    int rows;
  };
  for (const Case& c : {Case{"", 25}, Case{"/43", 43}}) {
    SCOPED_TRACE(c.tail);
    SimConfig config;
    config.showMicroseconds = kPacedShowMicroseconds;
    config.tail = c.tail;
    config.limitSeconds = 2;  // the banner is up long before
    shows.clear();
    loadProgram(config);
    simOnShow(RecordEveryShow);
    ASSERT_EQ(simRun(tarvoStart), kSimTimedOut) << ScreenDump();

    // The first show of the screen at its rows, and the banner's frames:
    // the shows from the first with its frame to the one that completes it.
    size_t screenShown = 0;
    while (screenShown < shows.size() && shows[screenShown].rows != c.rows)
      ++screenShown;
    ASSERT_LT(screenShown, shows.size());
    std::vector<size_t> banner;
    for (size_t i = screenShown; i < shows.size(); ++i) {
      if (shows[i].picture.find("╔") == std::string::npos) continue;
      if (!banner.empty() && shows[i].picture == shows[banner.back()].picture)
        break;
      banner.push_back(i);
      if (shows[i].picture.find(BannerPicture()[0]) != std::string::npos) break;
    }
    ASSERT_EQ(banner.size(), 17u) << ScreenDump();
    EXPECT_LT(shows[screenShown].micros, kPacedShowMicroseconds)
        << "the screen's first show waited for a slot";
    uint64_t before = shows[screenShown].micros;
    for (size_t k = 0; k < banner.size(); ++k) {
      SCOPED_TRACE("banner frame " + std::to_string(k + 1));
      const uint64_t at = shows[banner[k]].micros;
      if (k > 0 || c.rows == kEgaRows) {
        EXPECT_GE(at - before, kPacedShowMicroseconds);
        EXPECT_LT(at - before, 2 * kPacedShowMicroseconds);
      }
      before = at;
    }
  }
}

}  // namespace
}  // namespace tarvo_test
