// The terminal's modes: ours (raw) while the program runs, as found while a
// command runs and after the program; the bytes every way out writes; and
// writing to the terminal.
#pragma once

#include <stddef.h>

#include <string>

namespace terminalHost {

// Keeps the terminal's settings as found and makes ours from them. False,
// with errno set, when they cannot be read.
bool keepModesAsFound();
// What every way out writes before the settings go back: attributes and
// cursor style reset, the cursor shown.
void setRestoreBytes(const std::string& bytes);

// Our settings; rawActive() says whether that worked.
void enterRaw();
// The settings as found.
void leaveRaw();
bool rawActive();

// Async-signal-safe: what every abnormal way out does (the restore bytes,
// the settings as found), once.
void emergencyRestore();
// emergencyRestore at exit(), for every way out that skips the others.
void restoreAtExit();
// The restore bytes alone.
void writeRestoreBytes();

// Writes everything, unless the terminal has gone away.
void writeAll(const char* bytes, size_t length);
void writeAll(const std::string& bytes);

}  // namespace terminalHost
