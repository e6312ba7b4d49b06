// A check of the window system's own bookkeeping, for the tests and the fuzz
// target (tarvo_vw_check, which no program links).
#pragma once

// The z-order list's invariant: while the system runs entry 0 holds the
// screen window; the open windows follow once each; the first terminator
// ends the list and only terminators follow; a handle is listed exactly when
// it is in use. Null when it holds, else what is wrong.
const char* VwCheckOrder();
