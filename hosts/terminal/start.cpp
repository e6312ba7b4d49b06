#include "hosts/terminal/start.h"

#include <errno.h>
#include <langinfo.h>
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "hosts/pc/adapter_presets.h"
#include "hosts/terminal/capabilities.h"
#include "hosts/terminal/clock.h"
#include "hosts/terminal/frames.h"
#include "hosts/terminal/input.h"
#include "hosts/terminal/signals.h"
#include "hosts/terminal/start_choices.h"
#include "hosts/terminal/terminal_modes.h"

// terminfo comes last: its capability macros (lines, columns, bell, ...)
// would otherwise clash with ordinary names above.
#include <curses.h>
#include <term.h>

extern char** environ;

namespace terminalHost {
namespace {

// What start-up found, for power-on and the launches.
struct Start {
  uint8_t tail[kMaxTail] = {};  // the command tail main was given ...
  uint8_t tailLength = 0;       // ... and its length
  bool colour = false;          // colours offered and NO_COLOR unset
  bool utf8 = true;             // the locale's character set is UTF-8
};

Start start;

void keepTail(const char* tail) {
  size_t tailLength = tail == nullptr ? 0 : strlen(tail);
  start.tailLength =
      static_cast<uint8_t>(std::min<size_t>(tailLength, kMaxTail));
  if (start.tailLength > 0) memcpy(start.tail, tail, start.tailLength);
}

// Standard input and output are a terminal that terminfo knows, of at least
// 80 × 25 cells, whose settings can be read. Every capability is read here,
// once.
bool checkTerminal(TerminfoValues& values) {
  if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
    fprintf(stderr,
            "tarvo: needs a terminal: standard input and output must both "
            "be one\n");
    return false;
  }
  setlocale(LC_CTYPE, "");
  tzset();
  start.utf8 = codesetIsUtf8(nl_langinfo(CODESET));

  int error = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &error) != OK) {
    const char* term = getenv("TERM");
    fprintf(stderr,
            "tarvo: terminal type \"%s\" is not in the terminfo database; "
            "set TERM to the terminal's type\n",
            term == nullptr ? "" : term);
    return false;
  }
  values = readTerminfo();
  setTerminfoSize(values.number(Cap::kLines), values.number(Cap::kColumns));
  readTerminalSize();
  if (terminalCols() < kScreenCols || terminalRows() < kStandardRows) {
    fprintf(stderr,
            "tarvo: needs a terminal of at least %d columns and %d rows (this "
            "one is %dx%d)\n",
            kScreenCols, kStandardRows, terminalCols(), terminalRows());
    return false;
  }
  if (!keepModesAsFound()) {
    fprintf(stderr, "tarvo: cannot read the terminal's settings: %s\n",
            strerror(errno));
    return false;
  }
  return true;
}

// What the terminal offers: colours, the renderer's sequences, the bytes a
// way out writes, the bell, the cursor query and the keys. False when it
// cannot place its cursor.
bool loadCapabilities(const TerminfoValues& values,
                      const TerminalOptions& options) {
  start.colour = showsColour(values.number(Cap::kColours), getenv("NO_COLOR"));
  TerminalCaps caps = capsFrom(values, start.utf8);
  caps.palette = paletteFor(caps.colours, caps.directColour,
                            getenv("COLORTERM"), options.keepPalette);
  if (!caps.moveTo) {
    fprintf(stderr,
            "tarvo: this terminal cannot place its cursor (terminfo has no "
            "cup for it)\n");
    return false;
  }
  if (!start.colour) caps.colours = 0;
  setRestoreBytes(caps.resetAttributes + caps.resetCursorStyle +
                  caps.showCursor);
  learnKeys(values, nl_langinfo(CODESET));
  startFrames(std::move(caps), values.string(Cap::kBell));
  return true;
}

bool takeTerminal() {
  installSignalHandlers();
  atexit(restoreAtExit);
  enterRaw();
  if (!rawActive()) {
    fprintf(stderr, "tarvo: cannot set the terminal to raw mode: %s\n",
            strerror(errno));
    return false;
  }
  return true;
}

}  // namespace

void powerOn(HostSetup& setup) {
  startClock();
  resetFrames();
  static_cast<AdapterAnswers&>(setup) =
      hostPc::adapterPreset(adapterForTerminal(start.colour, terminalRows()));
  cursorFromTerminal(kStandardRows, kScreenCols, setup.cursorRow,
                     setup.cursorCol);
  setup.freeParagraphs = 0xFFFF;  // the machine gives what fits below A000h
  memcpy(setup.tail, start.tail, start.tailLength);
  setup.tailLength = start.tailLength;
  setup.environment = environ;
}

bool localeIsUtf8() { return start.utf8; }

}  // namespace terminalHost

bool terminalStart(const char* tail, const TerminalOptions& options) {
  using namespace terminalHost;
  keepTail(tail);
  TerminfoValues values;
  if (!checkTerminal(values) || !loadCapabilities(values, options))
    return false;
  if (!takeTerminal()) return false;
  startClock();
  return true;
}
