#include "hosts/windows/input.h"

#include <windows.h>

#include <algorithm>

#include "hosts/shared/wake.h"
#include "hosts/windows/console.h"
#include "hosts/windows/ending.h"
#include "hosts/windows/keys.h"
#include "hosts/windows/screen.h"

namespace windowsHost {
namespace {

// Records read at a time, and keys kept for the BIOS at most: the rest
// stays in the console's own buffer until there is room.
constexpr DWORD kRecordsAtATime = 64;
constexpr uint16_t kMaxQueued = 256;

KeyRecords keyRecords;

uint16_t queuedKeys() { return sharedHost::keyQueue().size(); }

void queueKey(const RecordKey& key) {
  if (key.kind == RecordKey::kRefused) {
    // A character the screen cannot show as itself is not typed.
    ringBell();
    return;
  }
  if (key.kind != RecordKey::kKey) return;
  // A held key's repeats count each, as many as there is room for.
  for (uint32_t i = 0; i < key.repeat && queuedKeys() < kMaxQueued; ++i) {
    sharedHost::keyQueue().push(key.key);
  }
}

}  // namespace

void takeRecords() {
  // Ctrl+Break as the console's control event.
  for (int breaks = takeBreaks(); breaks > 0; --breaks) {
    if (queuedKeys() < kMaxQueued) sharedHost::keyQueue().push(kKeyCtrlC);
  }
  while (queuedKeys() < kMaxQueued) {
    DWORD waiting = 0;
    if (!GetNumberOfConsoleInputEvents(consoleInput(), &waiting) ||
        waiting == 0) {
      return;
    }
    INPUT_RECORD records[kRecordsAtATime];
    DWORD count = 0;
    if (!ReadConsoleInputW(consoleInput(), records, kRecordsAtATime, &count)) {
      return;
    }
    for (DWORD i = 0; i < count; ++i) {
      const INPUT_RECORD& record = records[i];
      if (record.EventType == KEY_EVENT) {
        queueKey(keyRecords.take(record.Event.KeyEvent));
      } else if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
        repaintAll();
      }
    }
  }
}

void readInput(int64_t timeoutNs) {
  takeRecords();
  if (timeoutNs <= 0) return;
  // Whole milliseconds, rounded up, so that a deadline is not woken for
  // early (holdFineTimer keeps the wait to about a millisecond where that
  // matters).
  const DWORD ms = static_cast<DWORD>(
      std::min<int64_t>((timeoutNs + 999999) / 1000000, INFINITE - 1));
  // With the queue full the records stay in the console's buffer, which
  // keeps its handle signalled: then only a control event ends the wait.
  const HANDLE handles[2] = {controlEvent(), consoleInput()};
  WaitForMultipleObjects(queuedKeys() < kMaxQueued ? 2 : 1, handles, FALSE, ms);
  takeRecords();
}

}  // namespace windowsHost
