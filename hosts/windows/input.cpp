#include "hosts/windows/input.h"

#include <windows.h>

#include <algorithm>
#include <deque>

#include "hosts/windows/console.h"
#include "hosts/windows/ending.h"
#include "hosts/windows/keys.h"
#include "hosts/windows/screen.h"
#include "machine/emulated/emulated_machine.h"

namespace windowsHost {
namespace {

// Records read at a time, and keys kept for the BIOS at most: the rest
// stays in the console's own buffer until there is room.
constexpr DWORD kRecordsAtATime = 64;
constexpr size_t kMaxQueued = 256;

std::deque<uint16_t> queued;
KeyRecords keyRecords;

void queueKey(const RecordKey& key) {
  if (key.kind == RecordKey::kRefused) {
    // A character the screen cannot show as itself is not typed.
    ringBell();
    return;
  }
  if (key.kind != RecordKey::kKey) return;
  // A held key's repeats count each, as many as there is room for.
  const size_t room = kMaxQueued - std::min(queued.size(), kMaxQueued);
  queued.insert(queued.end(), std::min<size_t>(key.repeat, room), key.key);
}

// Takes the records waiting, as many as the queue has room for.
void takeRecords() {
  // Ctrl+Break as the console's control event.
  for (int breaks = takeBreaks(); breaks > 0; --breaks) {
    if (queued.size() < kMaxQueued) queued.push_back(kKeyCtrlC);
  }
  while (queued.size() < kMaxQueued) {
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

}  // namespace

void readInput(int64_t timeoutNs) {
  takeRecords();
  if (timeoutNs <= 0 || !queued.empty()) return;
  // Whole milliseconds, rounded up, so that a deadline is not woken for
  // early (timeBeginPeriod(1) keeps the wait to about a millisecond).
  const DWORD ms = static_cast<DWORD>(
      std::min<int64_t>((timeoutNs + 999999) / 1000000, INFINITE - 1));
  const HANDLE handles[2] = {consoleInput(), controlEvent()};
  WaitForMultipleObjects(2, handles, FALSE, ms);
  takeRecords();
}

bool deliverKeys() {
  bool any = false;
  while (!queued.empty() && pcKeyDown(queued.front())) {
    noteKeyTaken(queued.front());
    queued.pop_front();
    any = true;
  }
  return any;
}

uint16_t keysQueued() {
  return static_cast<uint16_t>(std::min<size_t>(queued.size(), 0xFFFF));
}

}  // namespace windowsHost
