// Module TARVO: the scheduler. It sizes the screen, opens the banner and the
// input window, takes the start time and the command line, waits for the
// clock to reach that time with a clock line redrawn once a second, and then
// hands the command line to the command interpreter.
//
// All text, input and waiting go through the console services; the two
// windows are decoration opened and closed through the window system. Every
// path ends in endProgram.

#include "app/tarvo.h"

#include "console/line_editor.h"
#include "console/services.h"
#include "console/text_console.h"
#include "effects/effects.h"
#include "machine/machine.h"
#include "vw/vw.h"

namespace {

constexpr int16_t kScreenWindow = 0;

// Console places of the entry sequence, 1-based. The first ones lie inside
// the input window's view: the time and date after its labels "Current Time
// Is" and "And Today Is", then the prompts and entries at its text column.
constexpr int16_t kClockRow = 5;
constexpr int16_t kTimeColumn = 29;
constexpr int16_t kDateColumn = 58;
constexpr int16_t kTextColumn = 9;
constexpr int16_t kTimePromptRow = 8;
constexpr int16_t kTimeEntryRow = 9;
constexpr int16_t kCommandPromptRow = 12;
constexpr int16_t kCommandTimeRow = 13;
constexpr int16_t kCommandEntryRow = 15;
constexpr int16_t kConfirmRow = 18;
constexpr int16_t kConfirmColumn = 8;
// Once both windows are gone: the status lines and, between them, the clock
// line, all from the first column. A command's output starts on the clock
// line.
constexpr int16_t kStartedRow = 11;
constexpr int16_t kClockLineRow = 12;
constexpr int16_t kExecutingRow = 13;
constexpr int16_t kFirstColumn = 1;

// Colours, foreground then background. Foregrounds 16–31 blink.
constexpr int16_t kBrightWhite = 15;
constexpr int16_t kLightGrey = 7;
constexpr int16_t kBlack = 0;
constexpr int16_t kBlue = 1;
constexpr int16_t kRed = 4;
constexpr int16_t kMagenta = 5;
constexpr int16_t kBlinkingGreen = 18;
constexpr int16_t kBlinkingRed = 20;

// Frame styles of the window system's table.
constexpr int16_t kFrameDouble = 2;
constexpr int16_t kFrameDoubleTopBottom =
    4;  // single sides, double top and bottom

// Pauses in seconds; a key cuts each one short.
constexpr int32_t kBannerPause = 5;
constexpr int32_t kShortPause = 1;
constexpr int32_t kCommandPause = 2;
constexpr int32_t kClosingPause = 3;
constexpr int32_t kClockInterval = 1;  // ShowClock's period

// The maker's line at the foot of the banner: the banner's view is 64 columns
// wide and the line is laid out for 53 of them.
constexpr char kContactLine[] =
    "    Questions? Write to the Tarvo project maintainers";
static_assert(sizeof kContactLine - 1 == 53,
              "the contact line is 53 characters");

}  // namespace

// The application's variables, live for the whole run.
struct TarvoState {
  String255 eventTime;     // the start time as entered
  String255 eventCommand;  // the command line exactly as typed
  int16_t savedRow;        // console cursor saved by ShowClock
  int16_t savedColumn;
  int16_t screenRows;    // 25, or 43 after "/43"
  int16_t screenCols;    // 80
  int16_t adapterCode;   // DisplayType: 1 MDA ... 6 VGA
  int16_t displayCode;   // DisplayType: 0 colour, 1 monochrome (unused)
  int16_t status;        // VwStart's and VwOpen's result, 0 = success
  int16_t bannerWindow;  // handle of the banner window
  int16_t inputWindow;   // handle of the input window
};
static TarvoState app;

static void print(const char* text) { printText(textOf(text)); }
static void print(const String255& text) { printText(textOf(text)); }

// Ends the program when the oldest key waiting is Esc; any other key is
// dropped.
static void EscCheck() {
  String255 key = readKey();
  if (key.length == 1 && key.chars[0] == kCharEsc) endProgram();
}

// --- The window steps ------------------------------------------------------

static void CloseInputWindow() { CollapseWindow(app.inputWindow); }
static void CloseBannerWindow() { CollapseWindow(app.bannerWindow); }
static void ShutDownWindows() { VwShutdown(); }

// --- Entry, wait and launch ------------------------------------------------

// The timer event's handler: redraws the clock line and puts the cursor
// back where the main sequence had it. The colour stays magenta;
// nothing else prints after the handler is armed.
static void ShowClock() {
  app.savedRow = cursorRow();
  app.savedColumn = cursorColumn();
  setCursor(kClockLineRow, kFirstColumn);
  setColor(kMagenta, kBlack);
  print(" Computer's Current Time Now: ");
  print(clockTime());
  setCursor(app.savedRow, app.savedColumn);
}

// One line naming the command, in capitals, and its start time.
static void PrintEvent(const char* label) {
  print(label);
  print(upperText(textOf(app.eventCommand)));
  print("  At: ");
  print(app.eventTime);
  print(" ");
}

[[noreturn]] static void LaunchEvent() {
  runCommand(textOf(app.eventCommand));
  ShutDownWindows();
  endProgram();
}

// The current time and date beside the input window's labels.
static void ShowTimeAndDate() {
  setCursor(kClockRow, kTimeColumn);
  setColor(kBrightWhite, kRed);
  print(clockTime());
  endLine();
  setCursor(kClockRow, kDateColumn);
  print(clockDate());
  endLine();
}

[[noreturn]] static void RejectTime(const char* message) {
  clearText();
  print(message);
  endLine();
  endProgram();
}

// The start time, checked as plain text: whatever sorts from "00:00:00" to
// "24:00:00" passes, even a time the clock never shows.
static void EnterTime() {
  setCursor(kTimePromptRow, kTextColumn);
  setColor(kBrightWhite, kRed);
  print("Please Enter The Time For This Event To Start");
  endLine();
  setCursor(kTimeEntryRow, kTextColumn);
  app.eventTime = inputItem(textOf("Using The HH:MM:SS Time Format: "));
  pause(kShortPause);

  if (compareText(textOf(app.eventTime), textOf("24:00:00")) > 0) {
    RejectTime("You Have Entered An Incorrect Time!");
  }
  if (compareText(textOf(app.eventTime), textOf("00:00:00")) < 0) {
    RejectTime("You Have Entered An Incorrect Time");
  }
}

static void EnterCommand() {
  setCursor(kCommandPromptRow, kTextColumn);
  print("Now Enter The Command That You Want To Have");
  endLine();
  setCursor(kCommandTimeRow, kTextColumn);
  print("Peformed At ");
  print(app.eventTime);
  print(" Just As You Would From Dos ");
  endLine();
  setCursor(kCommandEntryRow, kTextColumn);
  app.eventCommand = inputLine(textOf("COMMAND: "));
  pause(kCommandPause);
}

// The confirmation line, then both windows close.
static void ConfirmAndClose() {
  setCursor(kConfirmRow, kConfirmColumn);
  setColor(kBrightWhite, kLightGrey);
  PrintEvent(" Tarvo Will Execute: ");
  endLine();
  pause(kClosingPause);
  CloseInputWindow();
  pause(kClosingPause);
  CloseBannerWindow();
}

// On the blank screen: what will run, and when the program began waiting.
static void ShowStatusLines() {
  setCursor(kExecutingRow, kFirstColumn);
  setColor(kBlinkingRed, kBlack);
  PrintEvent(" Tarvo Executing: ");
  endLine();
  setCursor(kStartedRow, kFirstColumn);
  setColor(kBlinkingGreen, kBlack);
  print(" Tarvo Started This Event At: ");
  print(clockTime());
  // The cursor is now at the start of the clock line.
  endLine();
}

// Arms the clock line and waits for the entered time; Esc ends the program.
// No pause between passes: Esc is seen at once, and the second in which the
// clock shows the entered time is never missed.
// The entered time as the seconds of the day the clock text shows it at
// ("24:00:00" is the last half second's), or kNoTimeOfDay for a text the
// clock never shows.
static uint32_t ShownSecond(const String255& time) {
  if (time.length != 8 || time.chars[2] != ':' || time.chars[5] != ':') {
    return kNoTimeOfDay;
  }
  uint32_t fields[3] = {};
  for (uint8_t i = 0; i < 3; ++i) {
    const uint8_t high = time.chars[i * 3];
    const uint8_t low = time.chars[i * 3 + 1];
    if (high < '0' || high > '9' || low < '0' || low > '9') return kNoTimeOfDay;
    fields[i] = static_cast<uint32_t>((high - '0') * 10 + (low - '0'));
  }
  if (fields[1] > 59 || fields[2] > 59) return kNoTimeOfDay;
  const uint32_t second = (fields[0] * 60 + fields[1]) * 60 + fields[2];
  return second > 86400 ? kNoTimeOfDay : second;
}

static void WaitForEventTime() {
  setTimer(kClockInterval, ShowClock);
  enableTimer();
  // The clock text turns to the entered time at a half second (or at
  // midnight): the machine may sleep through the other turns.
  pcTimeOfDayMatters(ShownSecond(app.eventTime));
  for (;;) {
    EscCheck();
    if (compareText(textOf(clockTime()), textOf(app.eventTime)) == 0) break;
  }
  pcTimeOfDayMatters(kNoTimeOfDay);
}

[[noreturn]] static void EnterAndWait() {
  ShowTimeAndDate();
  EnterTime();
  EnterCommand();
  ConfirmAndClose();
  ShowStatusLines();
  WaitForEventTime();
  LaunchEvent();
}

// --- Start-up and window dressing ------------------------------------------

void TarvoMain() {
  app.screenRows = kStandardRows;
  app.screenCols = kScreenCols;
  DisplayType(app.adapterCode, app.displayCode);
  // "/43" counts anywhere in the tail, even inside a longer word; adapters
  // without a 43-row mode ignore it.
  if (findText(textOf(commandTail()), textOf("/43")) != 0 &&
      (app.adapterCode == kAdapterEga || app.adapterCode == kAdapterVga)) {
    setScreenRows(kEgaRows);
    app.screenRows = kEgaRows;
  }

  VwStart(app.screenRows, app.screenCols, app.status);
  if (app.status != kVwOk) {
    print("Error: insufficient memory");
    endLine();
    endProgram();
  }
  VwColor(kScreenWindow, kLightGrey, kBlack);
  VwClear(kScreenWindow);
  EscCheck();

  VwOpen(15, 75, 2, 9, 5, 72, app.bannerWindow, app.status);
  if (app.status != kVwOk) {
    print("Not Enough Memory");
    endLine();
    ShutDownWindows();
    endProgram();
  }
  VwBorder(app.bannerWindow, kFrameDouble, kBrightWhite, kBlue);
  VwTitle(app.bannerWindow, textOf("[ Tarvo Active!  Ver 1.0 ]"), kBrightWhite,
          kBlue);
  VwColor(app.bannerWindow, kBrightWhite, kLightGrey);
  VwClear(app.bannerWindow);
  VwPrintLine(app.bannerWindow, textOf(""));
  VwPrintLine(app.bannerWindow, textOf("     Tarvo Timed Event Program"));
  VwPrintLine(app.bannerWindow, textOf(""));
  VwPrintLine(app.bannerWindow, textOf(kContactLine));
  ExplodeWindow(app.bannerWindow);
  pause(kBannerPause);
  EscCheck();

  VwOpen(20, 70, 4, 7, 15, 72, app.inputWindow, app.status);
  if (app.status != kVwOk) {
    // The window system stays up: the program ends here, and DOS takes its
    // memory back with it.
    print("Not Enough Memory");
    endLine();
    endProgram();
  }
  VwBorder(app.inputWindow, kFrameDoubleTopBottom, kBrightWhite, kRed);
  VwTitle(app.inputWindow, textOf("[ Your Time And Event Input Window ]"),
          kBrightWhite, kRed);
  VwColor(app.inputWindow, kBrightWhite, kRed);
  VwClear(app.inputWindow);
  VwPrintLine(app.inputWindow, textOf(""));
  VwPrintLine(app.inputWindow,
              textOf("      Current Time Is                 And Today Is"));
  VwPrintLine(app.inputWindow, textOf(""));
  ExplodeWindow(app.inputWindow);
  pause(kShortPause);

  EnterAndWait();
}

void tarvoStart() {
  consoleStart();
  TarvoMain();
}
