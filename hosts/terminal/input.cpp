#include "hosts/terminal/input.h"

#include <errno.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include "hosts/shared/placement.h"
#include "hosts/shared/wake.h"
#include "hosts/terminal/clock.h"
#include "hosts/terminal/key_decoder.h"
#include "hosts/terminal/os.h"
#include "hosts/terminal/signals.h"
#include "hosts/terminal/terminal_modes.h"
#include "hosts/terminal/timing.h"

namespace terminalHost {
namespace {

// How long a terminal gets to answer a cursor position request.
constexpr int64_t kCursorReportTimeoutNs = 200 * kNanosPerMilli;
// How long after asking a report that did not come in time is still
// waited for when the program ends, so that it does not reach the shell.
constexpr int64_t kLateReportNs = 1000 * kNanosPerMilli;
// Bytes read from the terminal at a time.
constexpr size_t kReadChunk = 4096;
// A test for a key waits for undecided bytes at most this many times (each
// new byte of a sequence starts the decoder's timeout again).
constexpr int kUndecidedKeyRounds = KeyDecoder::kMaxSequence + 1;

constexpr int kNotOpened = -2;

struct Input {
  KeyDecoder decoder;       // terminal bytes to PC keys
  uint32_t refused = 0;     // typed characters the screen cannot show
  std::string cursorQuery;  // terminfo u7
  // Bytes read around a cursor report that could not be given back to the
  // terminal; they are the program's next input.
  std::string unread;
  bool hungUp = false;  // the terminal's input has gone away
  // After a command, input stays unread until the program waits or looks
  // for a key.
  bool held = false;
  // A cursor report asked for has not come (yet); asked when.
  bool reportOwed = false;
  timespec reportAsked = {};
  int clockWatch = kNotOpened;  // the watch on the wall clock (os.h)
};

Input input;

void feedDecoder(const uint8_t* bytes, size_t count) {
  if (count > 0) {
    input.decoder.feed(bytes, static_cast<uint32_t>(count), decoderNow());
  }
  input.refused += input.decoder.takeRefused();
}

void feedDecoder(const std::string& bytes) {
  feedDecoder(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace

void learnKeys(const TerminfoValues& values, const char* codeset) {
  for (int row = kFirstKeyRow; row < kCapabilityCount; ++row) {
    const Capability& entry = kCapabilities[row];
    const std::string& bytes = values.stringAt(row);
    uint16_t key = entry.modifiers == 0 ? entry.key
                                        : sharedHost::pcKeyWithModifiers(
                                              entry.key, entry.modifiers);
    if (!bytes.empty() && key != 0)
      input.decoder.addSequence(bytes.c_str(), key);
  }
  input.decoder.setCharset(codeset);
  input.cursorQuery = values.string(Cap::kCursorQuery);
}

bool readInput(int64_t timeoutNs) {
  timeoutNs = std::max<int64_t>(timeoutNs, 0);
  if (input.held || input.hungUp) {
    sleepFor(timeoutNs);
    return !input.hungUp;
  }
  if (!input.unread.empty()) {
    // Bytes that came around a cursor report and could not go back.
    std::string bytes = std::move(input.unread);
    input.unread.clear();
    feedDecoder(bytes);
    timeoutNs = 0;
  }
  uint16_t room = input.decoder.room();
  // The terminal, the signals' self-pipe and the watch on the wall clock:
  // news from a signal ends the wait, to be taken at the next turn, and a
  // step of the clock ends it so that the program sees the new time at once.
  // poll passes over a watch that could not be opened (-1).
  if (input.clockWatch == kNotOpened) input.clockWatch = openClockWatch();
  struct pollfd waitFor[3] = {
      {STDIN_FILENO, static_cast<short>(room > 0 ? POLLIN : 0), 0},
      {signalWakeFd(), POLLIN, 0},
      {input.clockWatch, POLLIN, 0}};
  const struct pollfd& terminal = waitFor[0];
  int ready = poll(waitFor, 3, pollMillis(timeoutNs));
  if (ready <= 0) return true;  // timeout or a signal: nothing to read
  if (waitFor[1].revents != 0) drainSignalWakes();
  if ((waitFor[2].revents & POLLIN) != 0) takeClockSet(input.clockWatch);
  if ((terminal.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
    input.hungUp = true;
    return false;
  }
  if ((terminal.revents & POLLIN) == 0) return true;
  uint8_t buffer[kReadChunk];
  ssize_t n = read(STDIN_FILENO, buffer, std::min<size_t>(room, kReadChunk));
  if (n < 0) return errno == EINTR || errno == EAGAIN;
  if (n == 0) {  // readable yet empty: end of file
    input.hungUp = true;
    return false;
  }
  if (input.reportOwed) {
    // The late report reaches the decoder, which drops it.
    uint16_t row = 0, col = 0;
    uint32_t from = 0, to = 0;
    if (findCursorReport(buffer, static_cast<uint32_t>(n), row, col, from,
                         to)) {
      input.reportOwed = false;
    }
  }
  feedDecoder(buffer, static_cast<size_t>(n));
  return true;
}

void sleepFor(int64_t nanos) {
  if (nanos <= 0) return;
  timespec pause = timespecOf(nanos);
  while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
  }
}

void queueDecidedKeys() {
  uint16_t key = 0;
  while (input.decoder.peek(key) && sharedHost::keyQueue().push(key)) {
    input.decoder.pop();
  }
}

void expireUndecided() { input.decoder.expire(decoderNow()); }

bool takeRefused() {
  const bool any = input.refused > 0;
  input.refused = 0;
  return any;
}

int64_t nanosToDecoderDeadline() {
  uint32_t deadline = 0;
  if (!input.decoder.deadline(deadline)) return -1;
  return nanosUntilMillis(deadline, decoderNow());
}

void waitForUndecidedKey() {
  for (int round = 0; round < kUndecidedKeyRounds; ++round) {
    if (input.decoder.queued() > 0 || sharedHost::keyQueue().size() > 0) return;
    int64_t left = nanosToDecoderDeadline();
    if (left < 0) return;
    if (left > 0 && !readInput(left)) return;
    input.decoder.expire(decoderNow());
  }
}

void holdInput() { input.held = true; }

void releaseInput() { input.held = false; }

bool inputWaiting() {
  int waiting = 0;
  return ioctl(STDIN_FILENO, FIONREAD, &waiting) == 0 && waiting > 0;
}

void giveBack(const std::string& bytes) {
  size_t given = 0;
  while (given < bytes.size() &&
         ioctl(STDIN_FILENO, TIOCSTI, bytes.data() + given) == 0) {
    ++given;
  }
  input.unread.append(bytes, given, std::string::npos);
}

namespace {

// Reads the terminal a byte at a time until a cursor report comes (true,
// the bytes before it in `around`) or `limitNs` after `start` (false, the
// bytes read in `around`).
bool readCursorReport(const timespec& start, int64_t limitNs, uint16_t& row,
                      uint16_t& col, std::string& around) {
  std::string got;
  for (;;) {
    int64_t left = limitNs - nanosBetween(start, monotonicNow());
    if (left <= 0) break;
    struct pollfd terminal = {STDIN_FILENO, POLLIN, 0};
    int ready = poll(&terminal, 1, pollMillis(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || (terminal.revents & POLLIN) == 0) break;
    char byte = 0;
    if (read(STDIN_FILENO, &byte, 1) != 1) break;
    got += byte;
    uint32_t from = 0, to = 0;
    if (findCursorReport(reinterpret_cast<const uint8_t*>(got.data()),
                         static_cast<uint32_t>(got.size()), row, col, from,
                         to)) {
      around = got.substr(0, from);
      return true;
    }
  }
  around = got;
  return false;
}

}  // namespace

bool queryCursor(uint16_t& row, uint16_t& col, std::string& around) {
  if (input.cursorQuery.empty() || !rawActive()) return false;
  writeAll(input.cursorQuery);
  const timespec start = monotonicNow();
  input.reportOwed = false;
  if (readCursorReport(start, kCursorReportTimeoutNs, row, col, around)) {
    return true;
  }
  input.reportOwed = true;
  input.reportAsked = start;
  return false;
}

void swallowLateReport() {
  if (!input.reportOwed || !rawActive() || input.hungUp) return;
  input.reportOwed = false;
  uint16_t row = 0, col = 0;
  std::string typed;
  readCursorReport(input.reportAsked, kLateReportNs, row, col, typed);
  giveBack(typed);
}

void cursorFromTerminal(uint8_t rows, uint8_t cols, uint8_t& row,
                        uint8_t& col) {
  uint16_t reportedRow = 0, reportedCol = 0;
  std::string typed;
  const bool known = queryCursor(reportedRow, reportedCol, typed);
  feedDecoder(typed);
  const sharedHost::CellPosition cursor =
      sharedHost::startCursor(known, reportedRow, reportedCol, rows, cols);
  row = cursor.row;
  col = cursor.col;
}

}  // namespace terminalHost
