// tarvo.exe: runs a command at a chosen time of day, on a PC whose screen
// is the Windows console.

#include "app/tarvo.h"
#include "hosts/windows/windows_host.h"
#include "machine/emulated/emulated_machine.h"
#include "programs/tarvo/arguments.h"

namespace {

const char kUsage[] =
    "Usage: tarvo [/43]\n"
    "Runs a command line at a chosen time of day.\n"
    "\n"
    "Enter the start time as HH:MM:SS and the command line when asked; at\n"
    "that time the command runs through the interpreter ComSpec names\n"
    "(cmd.exe). Esc while waiting ends the program without running\n"
    "anything. README.TXT in the Windows zip is the guide.\n"
    "\n"
    "  /43            use 43 rows where the console window can have them\n"
    "  /?, -h, --help show this help and exit\n"
    "  --version      show the version and exit\n"
    "\n"
    "Needs a console window of at least 80 columns and 25 rows. NO_COLOR set\n"
    "makes the screen monochrome.\n";

}  // namespace

int main(int argc, char** argv) {
  const Arguments arguments = parseArguments(argc, argv, false, true);
  // Comes before windowsStart, so a request for help or the version ends with status 0 without the
  // host having been started.
  if (answeredHelpOrVersion(arguments, kUsage)) return 0;
  // The pointer into arguments.tail stays valid while the program runs, since arguments lives
  // until main ends. A failed start exits with 1, before pcPowerOn or tarvoStart is reached.
  if (!windowsStart(arguments.tail.c_str())) return 1;
  pcPowerOn();
  // Needs the two calls above to have run first. Should it return, main ends with status 0.
  tarvoStart();
}
