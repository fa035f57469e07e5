#pragma once

// The platform's floor for a worker's synchronous report: a thread sending a message to a window
// of the window's thread, which runs its message loop, and waiting for the answer.

#include <optional>

namespace bench {

// Microseconds a SendMessage round trip, over `rounds` after a few unmeasured ones; none when
// the window could not be made.
std::optional<double> MicrosecondsPerSendMessage(int rounds);

}  // namespace bench
