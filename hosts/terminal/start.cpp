#include "hosts/terminal/start.h"

#include <errno.h>
#include <langinfo.h>
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "hosts/shared/adapter_presets.h"
#include "hosts/terminal/capabilities.h"
#include "hosts/terminal/clock.h"
#include "hosts/terminal/frames.h"
#include "hosts/terminal/input.h"
#include "hosts/terminal/os.h"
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

// The most common terminal size, 80 × 24, is a row short of the screen: it
// shows 24 of the 25 rows at a time (ScreenRenderer::firstShownRow).
constexpr int kFewestRows = kStandardRows - 1;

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

// Where the terminfo library looks for entries, in its order: TERMINFO,
// ~/.terminfo, the folders of TERMINFO_DIRS, then the system's own.
std::vector<std::string> terminfoFolders() {
  std::vector<std::string> folders;
  const char* own = getenv("TERMINFO");
  if (own != nullptr && *own != 0) folders.push_back(own);
  const char* home = getenv("HOME");
  if (home != nullptr && *home != 0) {
    folders.push_back(std::string(home) + "/.terminfo");
  }
  const char* listed = getenv("TERMINFO_DIRS");
  if (listed != nullptr) {
    std::string list = listed;
    size_t from = 0;
    for (;;) {
      const size_t colon = list.find(':', from);
      const std::string folder = list.substr(from, colon - from);
      if (!folder.empty()) folders.push_back(folder);
      if (colon == std::string::npos) break;
      from = colon + 1;
    }
  }
  const std::vector<std::string> system = systemTerminfoFolders();
  folders.insert(folders.end(), system.begin(), system.end());
  return folders;
}

// The files of terminfo entries for `term`, in the library's order: in
// each folder under the name's first letter, or its code in hex as some
// systems keep them.
std::vector<std::string> terminfoFiles(const char* term) {
  std::vector<std::string> files;
  if (term == nullptr || *term == 0 || strchr(term, '/') != nullptr) {
    return files;
  }
  char hex[3];
  snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(term[0]));
  for (const std::string& folder : terminfoFolders()) {
    for (const std::string& letter :
         {std::string(1, term[0]), std::string(hex)}) {
      const std::string path = folder + "/" + letter + "/" + term;
      struct stat info;
      if (stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
        files.push_back(path);
      }
    }
  }
  return files;
}

// Whether a file holds a whole terminfo entry; one that cannot be opened
// does not.
bool wholeTerminfoFile(const std::string& path) {
  // Far more than any entry takes: a longer file is not one.
  constexpr size_t kMostBytes = 1 << 20;
  FILE* file = fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  std::vector<uint8_t> bytes(kMostBytes);
  const size_t size = fread(bytes.data(), 1, bytes.size(), file);
  fclose(file);
  return terminfoEntryIsWhole(bytes.data(), size);
}

// Why setupterm found no terminal it could use: a type no entry names, an
// entry that is there but cannot be read, or one that is read but names no
// particular terminal (a generic or hardcopy type).
void explainUnknownTerminal(const char* term) {
  const std::vector<std::string> files = terminfoFiles(term);
  if (files.empty()) {
    fprintf(stderr,
            "tarvo: terminal type \"%s\" is not in the terminfo database; "
            "set TERM to the terminal's type\n",
            term == nullptr ? "" : term);
    return;
  }
  for (const std::string& file : files) {
    if (!wholeTerminfoFile(file)) continue;
    fprintf(stderr,
            "tarvo: terminal type \"%s\" is a generic or hardcopy type in "
            "terminfo (%s), no screen this program can use; set TERM to the "
            "terminal's own type\n",
            term, file.c_str());
    return;
  }
  fprintf(stderr,
          "tarvo: the terminfo entry for \"%s\" (%s) cannot be read: it is "
          "empty, cut short, damaged or not readable; install it again or "
          "set TERM to another type\n",
          term, files.front().c_str());
}

// Standard input and output are a terminal that terminfo knows, of at least
// 80 × 24 cells, whose settings can be read. Every capability is read here,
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
    explainUnknownTerminal(getenv("TERM"));
    return false;
  }
  values = readTerminfo();
  setTerminfoSize(values.number(Cap::kLines), values.number(Cap::kColumns));
  readTerminalSize();
  if (terminalCols() < kScreenCols || terminalRows() < kFewestRows) {
    fprintf(stderr,
            "tarvo: needs a terminal of at least %d columns and %d rows (this "
            "one is %dx%d)\n",
            kScreenCols, kFewestRows, terminalCols(), terminalRows());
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
  fitToSurroundings(caps, getenv("TERM"), getenv("COLORTERM"), getenv("STY"),
                    getenv("TMUX"), options.keepPalette);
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
  static_cast<AdapterAnswers&>(setup) = sharedHost::adapterPreset(
      adapterForTerminal(start.colour, terminalRows()));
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
