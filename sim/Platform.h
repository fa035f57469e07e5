#pragma once

// The little the bank needs from the system it runs on.

#include <string>

namespace cardsim {

// Keeps the bank's code mapped for as long as the process lives, so the scheduler thread never
// runs in an unloaded module (Windows: the DLL is pinned; elsewhere the bank is linked in).
void KeepBankLoaded();

// The calling thread's timed waits end as close to their deadline as the system can: on Linux
// its timer slack (50 us by default) drops to 1 us. The bank's scheduler keeps recorded times
// with it.
void PreciseTimedWaits();

// Runs `run` once as the process ends normally: at exit, or on Windows when the process
// unloads cardsim.dll, after its other threads have gone.
void AtProcessEnd(void (*run)());

// With CARDSIM_CONTROL=NAME in the environment, opens the control channel NAME on threads of
// the bank's own (control/PipeServer.cpp); without it, or off Windows, nothing.
void OpenControlChannel();

}  // namespace cardsim
