#include "hosts/terminal/terminal_modes.h"

#include <errno.h>
#include <signal.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>

#include "hosts/terminal/start_choices.h"  // rawModeOf

namespace terminalHost {
namespace {

// Room for the precomputed bytes a fatal signal writes (sgr0, Se, cnorm).
constexpr size_t kRestoreCapacity = 256;

struct Modes {
  struct termios original = {};  // the terminal as found; put back on exit
  struct termios raw = {};       // ours: no echo, no line editing, no ISIG
  // Our settings are in force. Read by the signal handlers.
  volatile sig_atomic_t rawActive = 0;
  // What a way out writes: attributes and cursor style reset, cursor shown.
  // Precomputed, as a signal handler may not build strings.
  char restore[kRestoreCapacity] = {};
  size_t restoreLength = 0;
};

Modes modes;

}  // namespace

bool keepModesAsFound() {
  if (tcgetattr(STDIN_FILENO, &modes.original) != 0) return false;
  modes.raw = rawModeOf(modes.original);
  return true;
}

void setRestoreBytes(const std::string& bytes) {
  modes.restoreLength = std::min(bytes.size(), kRestoreCapacity);
  memcpy(modes.restore, bytes.data(), modes.restoreLength);
}

void enterRaw() {
  if (tcsetattr(STDIN_FILENO, TCSADRAIN, &modes.raw) == 0) modes.rawActive = 1;
}

void leaveRaw() {
  tcsetattr(STDIN_FILENO, TCSADRAIN, &modes.original);
  modes.rawActive = 0;
}

bool rawActive() { return modes.rawActive != 0; }

void emergencyRestore() {
  if (modes.rawActive == 0) return;
  ssize_t ignored = write(STDOUT_FILENO, modes.restore, modes.restoreLength);
  (void)ignored;
  tcsetattr(STDIN_FILENO, TCSANOW, &modes.original);
  modes.rawActive = 0;
}

void restoreAtExit() { emergencyRestore(); }

void writeRestoreBytes() { writeAll(modes.restore, modes.restoreLength); }

void writeAll(const char* bytes, size_t length) {
  while (length > 0) {
    ssize_t n = write(STDOUT_FILENO, bytes, length);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;  // a terminal that is gone takes nothing more
    }
    bytes += n;
    length -= static_cast<size_t>(n);
  }
}

void writeAll(const std::string& bytes) {
  writeAll(bytes.data(), bytes.size());
}

}  // namespace terminalHost
