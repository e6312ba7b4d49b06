// The console's input records: key-downs become PC keys for the BIOS,
// window sizes a repaint; and the wait for the next record, a control
// event or a deadline.
#pragma once

#include <stdint.h>

namespace windowsHost {

// Takes the records waiting: their keys go to the wake's key queue, as
// many as it has room for (the rest stay in the console's own buffer).
void takeRecords();
// Waits at most `timeoutNs` for input or a control event and takes the
// records that came.
void readInput(int64_t timeoutNs);

}  // namespace windowsHost
