// The simulated host. Time is virtual: a poll that may wait jumps ahead to
// its first news (the tick the machine needs, a scripted key, a step of the
// wall clock or the clock's turn to the time waited for) or by the allowed
// wait, and a poll that may not wait costs a few microseconds, so busy
// loops still see the clock move. The halt, the
// ticks and the pacing of shows are the other hosts' arithmetic.
#include "hosts/sim/sim_host.h"

#include <setjmp.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hosts/shared/pacing.h"
#include "hosts/shared/ticks.h"
#include "hosts/shared/wake.h"
#include "machine/emulated/host.h"
#include "machine/machine.h"

namespace {

constexpr uint64_t kMicrosPerSecond = 1000000;
constexpr uint64_t kNanosPerMicro = 1000;
constexpr uint64_t kSecondsPerDay = 24ull * 60 * 60;
constexpr uint64_t kCentisPerDay = kSecondsPerDay * 100;

struct SimState {
  SimConfig config;
  uint64_t now = 0;          // virtual microseconds since power-on
  std::vector<SimKey> keys;  // sorted by tick, not yet queued
  std::vector<std::string> environment;
  std::vector<const char*> environmentPointers;
  SimLog log;
  bool framed = false;     // a paced frame was shown (lastFrame is valid)
  uint64_t lastFrame = 0;  // when
  std::vector<uint16_t> framedCells;  // video memory as that frame showed it
  bool modeSet = false;               // a mode set cleared the screen since
  std::function<void()> onShow;
  std::function<void()> onLaunch;
  std::function<void()> onPoll;
  bool running = false;
  jmp_buf jump;
  int result = kSimReturned;
};

SimState sim;

// The timer runs on the arithmetic every host shares (hosts/shared/ticks.h),
// which counts nanoseconds; virtual time counts microseconds.
int64_t nanosOf(uint64_t micros) {
  return static_cast<int64_t>(micros * kNanosPerMicro);
}

// Whole microseconds that cover `nanos`, so that what is due then is there.
uint64_t microsCovering(int64_t nanos) {
  return (static_cast<uint64_t>(nanos) + kNanosPerMicro - 1) / kNanosPerMicro;
}

uint64_t ticksNow() { return sharedHost::ticksAfter(nanosOf(sim.now)); }

// Virtual microseconds from now until the tick count reaches `tick`; 0 when
// it has.
uint64_t microsToTick(uint64_t tick) {
  const uint64_t ticks = ticksNow();
  if (tick <= ticks) return 0;
  return microsCovering(
      sharedHost::nanosToTickAfter(tick - 1, nanosOf(sim.now)));
}

[[noreturn]] void stopRun(int result) {
  sim.result = result;
  if (!sim.running) {
    std::fprintf(stderr, "simulated program ended outside simRun\n");
    std::abort();
  }
  longjmp(sim.jump, 1);
}

void civilFromDays(int64_t z, int& year, int& month, int& day) {
  // Days since 1970-01-01 to a Gregorian date.
  z += 719468;
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t doe = z - era * 146097;
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t y = yoe + era * 400;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  int64_t d = doy - (153 * mp + 2) / 5 + 1;
  int64_t m = mp < 10 ? mp + 3 : mp - 9;
  year = static_cast<int>(y + (m <= 2));
  month = static_cast<int>(m);
  day = static_cast<int>(d);
}

int64_t daysFromCivil(int year, int month, int day) {
  int64_t y = year - (month <= 2);
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  int64_t yoe = y - era * 400;
  int64_t mp = month > 2 ? month - 3 : month + 9;
  int64_t doy = (153 * mp + 2) / 5 + day - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// The clock at power-on, in centiseconds since that day's midnight.
uint64_t startCentis() {
  const SimConfig& c = sim.config;
  int64_t start =
      ((static_cast<int64_t>(c.hours) * 60 + c.minutes) * 60 + c.seconds) *
          100 +
      c.hundredths;
  return static_cast<uint64_t>(start);
}

// The wall clock in microseconds since the start-up day's midnight.
uint64_t wallMicros() {
  const SimConfig& c = sim.config;
  const bool stepped = c.clockStepMicros > 0 && sim.now >= c.clockStepAtMicros;
  return startCentis() * 10000 + sim.now + (stepped ? c.clockStepMicros : 0);
}

// Centiseconds since the start-up day's midnight.
uint64_t centisNow() { return wallMicros() / 10000; }

// Virtual microseconds from now until the wall clock steps; none to come
// when it has, or never does.
bool stepComing(uint64_t& micros) {
  const SimConfig& c = sim.config;
  if (c.clockStepMicros == 0 || sim.now >= c.clockStepAtMicros) return false;
  micros = c.clockStepAtMicros - sim.now;
  return true;
}

// Virtual nanoseconds (whole microseconds) from now until the rounded time
// of day ("HH:MM:SS") turns to the one the program waits to see, -1 when
// its next turn does not. The simulated clock jumps only at midnight.
int64_t nanosToClockTurnThatMatters() {
  const uint64_t clock = wallMicros();
  const uint64_t micros = clock % kMicrosPerSecond;
  const auto thisSecond =
      static_cast<uint32_t>(clock / kMicrosPerSecond % kSecondsPerDay);
  const uint32_t nextSecond =
      thisSecond == kSecondsPerDay - 1 ? 0 : thisSecond + 1;
  const int64_t turn = sharedHost::nanosToClockTurnTo(
      pcTimeOfDayThatMatters(), thisSecond, nextSecond, nanosOf(micros));
  return turn < 0 ? -1 : nanosOf(microsCovering(turn));
}

// The simulated host's part of the wake every host shares
// (hosts/shared/wake.h): virtual time, scripted keys, and no frames (a
// show is hostShow's own, below).
class SimWake final : public sharedHost::WakeHost {
 public:
  int64_t monotonicNanos() override { return nanosOf(sim.now); }
  void takeEvents() override {}
  // The scripted keys whose tick has come, each with its tick.
  void queueKeys() override {
    const uint64_t ticks = ticksNow();
    while (!sim.keys.empty() && sim.keys.front().tick <= ticks &&
           sharedHost::keyQueue().push(sim.keys.front().key,
                                       sim.keys.front().tick)) {
      sim.keys.erase(sim.keys.begin());
    }
  }
  int64_t showFrame() override { return 0; }
  void ringPendingBell() override {}
  // A halted processor wakes at the first news, as on the terminal; a poll
  // that may not wait costs a few microseconds, so that busy loops still
  // see the clock move.
  // A step of the wall clock ends the wait at once, as the terminal's
  // watch on the clock does.
  bool waitForInput(int64_t timeoutNs) override {
    const SimConfig& c = sim.config;
    uint64_t wait = std::max<uint64_t>(
        microsCovering(std::max<int64_t>(timeoutNs, 0)), c.pollMicroseconds);
    uint64_t toStep = 0;
    if (stepComing(toStep)) wait = std::min(wait, toStep);
    sim.now += wait;
    if (sim.now > static_cast<uint64_t>(c.limitSeconds) * kMicrosPerSecond) {
      stopRun(kSimTimedOut);
    }
    if (sim.onPoll) sim.onPoll();
    return true;
  }
  // The next scripted key.
  int64_t nanosToHostNews() override {
    return sim.keys.empty() ? -1 : nanosOf(microsToTick(sim.keys.front().tick));
  }
  int64_t nanosToClockTurn() override { return nanosToClockTurnThatMatters(); }
};

SimWake simWake;

}  // namespace

// ---------------------------------------------------------------------------
// What the machine calls.

void hostPowerOn(HostSetup& s) {
  const SimConfig& c = sim.config;
  static_cast<AdapterAnswers&>(s) = c;
  s.cursorRow = c.cursorRow;
  s.cursorCol = c.cursorCol;
  s.freeParagraphs = c.freeParagraphs;
  size_t length = std::min<size_t>(c.tail.size(), kMaxTail);
  std::memcpy(s.tail, c.tail.data(), length);
  s.tailLength = static_cast<uint8_t>(length);
  s.environment = sim.environmentPointers.data();
}

void hostPoll(uint16_t waitMs) {
  if (waitMs > 0) ++sim.log.halts;
  sharedHost::wake(simWake, {waitMs, false, sharedHost::Pace::kNone});
}

// Scripted keys are whole keys: nothing is half received.
void hostPollKeyboard(uint16_t waitMs) { hostPoll(waitMs); }

void hostTimeOfDay(uint8_t& hours, uint8_t& minutes, uint8_t& seconds,
                   uint8_t& hundredths) {
  uint64_t t = centisNow() % kCentisPerDay;
  hundredths = static_cast<uint8_t>(t % 100);
  t /= 100;
  seconds = static_cast<uint8_t>(t % 60);
  t /= 60;
  minutes = static_cast<uint8_t>(t % 60);
  hours = static_cast<uint8_t>(t / 60);
}

void hostDate(uint16_t& year, uint8_t& month, uint8_t& day) {
  const SimConfig& c = sim.config;
  int64_t days = daysFromCivil(c.year, c.month, c.day) +
                 static_cast<int64_t>(centisNow() / kCentisPerDay);
  int y = 0, m = 0, d = 0;
  civilFromDays(days, y, m, d);
  year = static_cast<uint16_t>(y);
  month = static_cast<uint8_t>(m);
  day = static_cast<uint8_t>(d);
}

namespace {

// Whether the screen shows other cells than at the last paced frame (a mode
// set's clearing included); before the first, whether the program wrote any.
bool changesCells() {
  const PcScreen screen = pcScreen();
  const size_t count = static_cast<size_t>(screen.rows) * screen.cols;
  if (sim.modeSet) return true;
  if (!sim.framed) {
    return std::any_of(screen.touched, screen.touched + count,
                       [](uint8_t touched) { return touched != 0; });
  }
  return count != sim.framedCells.size() ||
         !std::equal(screen.cells, screen.cells + count,
                     sim.framedCells.begin());
}

}  // namespace

void hostShow() {
  // Showing a screen with other cells and the cursor hidden may keep the
  // processor for what is left of the frame interval, as the terminal's
  // pacing does; the clock and the keyboard go on meanwhile. A show that only
  // moves, shows or hides the cursor goes at once and starts no interval.
  const bool paced = sim.config.showMicroseconds > 0 &&
                     (pcScreen().cursorShape & kCursorOff) != 0 &&
                     pcTakeScreenChanged() && changesCells();
  if (paced) {
    sim.now += microsCovering(
        sharedHost::frameWaitNanos(sim.framed, nanosOf(sim.now - sim.lastFrame),
                                   nanosOf(sim.config.showMicroseconds)));
    sim.lastFrame = sim.now;
    sim.framed = true;
    sim.modeSet = false;
    const PcScreen screen = pcScreen();
    sim.framedCells.assign(
        screen.cells,
        screen.cells + static_cast<size_t>(screen.rows) * screen.cols);
  }
  ++sim.log.shows;
  if (sim.onShow) sim.onShow();
  if (paced) sharedHost::deliverNews(simWake);
}

void hostModeSet(uint8_t rows) {
  sim.log.modeSets.push_back(rows);
  sim.modeSet = true;
}

void hostBell() { ++sim.log.bells; }

uint8_t hostExec(const uint8_t* program, const uint8_t* tail) {
  SimLaunch launch;
  launch.program = reinterpret_cast<const char*>(program);
  launch.tail.assign(reinterpret_cast<const char*>(tail + 1), tail[0]);
  sim.log.launches.push_back(launch);
  if (sim.onLaunch) sim.onLaunch();
  sim.now += static_cast<uint64_t>(sim.config.launchMilliseconds) * 1000;
  if (sim.config.launchResult == 0) {
    pcSetCursorFromHost(sim.config.launchCursorRow, sim.config.launchCursorCol);
  }
  return sim.config.launchResult;
}

void hostExit(uint8_t status) {
  sim.log.exitStatus = status;
  stopRun(status);
}

// ---------------------------------------------------------------------------
// What the tests call.

void simPowerOn(const SimConfig& config) {
  sim.config = config;
  sim.now = 0;
  sharedHost::tickClock().start(0);
  sharedHost::keyQueue().clear();
  sim.keys = config.keys;
  std::stable_sort(
      sim.keys.begin(), sim.keys.end(),
      [](const SimKey& a, const SimKey& b) { return a.tick < b.tick; });
  sim.environment = config.environment;
  sim.environmentPointers.clear();
  for (const std::string& entry : sim.environment) {
    sim.environmentPointers.push_back(entry.c_str());
  }
  sim.environmentPointers.push_back(nullptr);
  sim.log = SimLog{};
  sim.framed = false;
  sim.lastFrame = 0;
  sim.framedCells.clear();
  sim.modeSet = false;
  sim.onShow = nullptr;
  sim.onLaunch = nullptr;
  sim.onPoll = nullptr;
  sim.running = false;
  sim.result = kSimReturned;
  pcPowerOn();
}

int simRun(void (*body)()) {
  sim.running = true;
  sim.result = kSimReturned;
  if (setjmp(sim.jump) == 0) body();
  sim.running = false;
  return sim.result;
}

void simAddKey(uint32_t tick, uint16_t key) {
  SimKey k{tick, key};
  auto at = std::upper_bound(
      sim.keys.begin(), sim.keys.end(), k,
      [](const SimKey& a, const SimKey& b) { return a.tick < b.tick; });
  sim.keys.insert(at, k);
}

uint64_t simMicroseconds() { return sim.now; }

uint32_t simTicks() {
  return static_cast<uint32_t>(sharedHost::tickClock().delivered());
}

uint16_t simCell(int row, int col) {
  PcScreen s = pcScreen();
  if (row < 1 || row > s.rows || col < 1 || col > s.cols) return 0;
  return s.cells[(row - 1) * s.cols + (col - 1)];
}

uint8_t simAttr(int row, int col) {
  return static_cast<uint8_t>(simCell(row, col) >> 8);
}

std::string simRowText(int row) {
  PcScreen s = pcScreen();
  std::string text;
  for (int col = 1; col <= s.cols; ++col) {
    text.push_back(static_cast<char>(simCell(row, col) & 0xFF));
  }
  return text;
}

std::string simRowAttrs(int row) {
  PcScreen s = pcScreen();
  std::string text;
  char hex[3];
  for (int col = 1; col <= s.cols; ++col) {
    std::snprintf(hex, sizeof hex, "%02X", simAttr(row, col));
    text += hex;
  }
  return text;
}

const SimLog& simLog() { return sim.log; }

void simOnShow(std::function<void()> observer) {
  sim.onShow = std::move(observer);
}

void simOnLaunch(std::function<void()> observer) {
  sim.onLaunch = std::move(observer);
}

void simOnPoll(std::function<void()> observer) {
  sim.onPoll = std::move(observer);
}
