// The console's input records: key-downs become PC keys for the BIOS,
// window sizes a repaint; and the wait for the next record, a control
// event or a deadline.
#pragma once

#include <stdint.h>

namespace windowsHost {

// Waits at most `timeoutNs` for input or a control event and takes the
// records that came.
void readInput(int64_t timeoutNs);
// Hands queued keys to the BIOS; keys it has no room for stay queued.
bool deliverKeys();
// Keys read and not yet taken by the BIOS.
uint16_t keysQueued();

}  // namespace windowsHost
