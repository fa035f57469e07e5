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

// The bank's refusal of its file or its variables, `line` as it went to standard error, for a
// user who sees no standard error: on Windows, when the process's standard error leads nowhere
// (a program started by a double-click), the bank's own box shows it with what to do, owned by
// the panel's window once that shows; elsewhere, or with standard error somewhere, nothing.
void ShowRefusal(const std::string& line);

// Runs `run` once as the process ends normally: at exit, or on Windows when the process
// unloads cardsim.dll, after its other threads have gone.
void AtProcessEnd(void (*run)());

// With CARDSIM_CONTROL=NAME in the environment, opens the control channel NAME on threads of
// the bank's own (control/PipeServer.cpp); without it, or off Windows, nothing.
void OpenControlChannel();

}  // namespace cardsim
