// The signal handlers' self-pipe: a signal's news wakes a poll that starts
// after it, however late after the news was last looked at, and once taken
// it wakes no later poll.
#include "hosts/terminal/signals.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

namespace terminalHost {
namespace {

// Whether the self-pipe wakes a poll, waiting at most `millis`.
bool pollWakes(int millis) {
  struct pollfd pipeEnd = {signalWakeFd(), POLLIN, 0};
  return poll(&pipeEnd, 1, millis) == 1 && (pipeEnd.revents & POLLIN) != 0;
}

TEST(SignalWake, ASignalBeforeThePollEndsItsWait) {
  installSignalHandlers();
  ASSERT_GE(signalWakeFd(), 0);
  drainSignalWakes();
  takeResized();
  takeContinued();

  // The news was looked at and found empty; the signal comes before the
  // poll starts. A poll for ten minutes returns at once.
  EXPECT_FALSE(takeResized());
  raise(SIGWINCH);
  EXPECT_TRUE(pollWakes(600000));
  drainSignalWakes();
  EXPECT_TRUE(takeResized());
  EXPECT_FALSE(pollWakes(0)) << "taken, the wake is gone";

  // Many signals before one look: one wake, each piece of news kept.
  for (int i = 0; i < 10000; ++i) raise(SIGWINCH);
  raise(SIGCONT);
  EXPECT_TRUE(pollWakes(600000));
  drainSignalWakes();
  EXPECT_FALSE(pollWakes(0));
  EXPECT_TRUE(takeResized());
  EXPECT_TRUE(takeContinued());
}

TEST(SignalWake, PipesCloseOnExec) {
  int ends[2] = {-1, -1};
  ASSERT_TRUE(openPipe(ends, true));
  for (int end : ends) {
    EXPECT_NE(fcntl(end, F_GETFD) & FD_CLOEXEC, 0);
    EXPECT_NE(fcntl(end, F_GETFL) & O_NONBLOCK, 0);
    close(end);
  }
  ASSERT_TRUE(openPipe(ends, false));
  for (int end : ends) {
    EXPECT_NE(fcntl(end, F_GETFD) & FD_CLOEXEC, 0);
    EXPECT_EQ(fcntl(end, F_GETFL) & O_NONBLOCK, 0);
    close(end);
  }
}

}  // namespace
}  // namespace terminalHost
