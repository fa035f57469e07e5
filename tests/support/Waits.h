#pragma once

// How long a test waits, in real time, for what must happen: only a fault waits this long.

#include <chrono>

#include "sim/CardSimControl.h"

inline constexpr std::chrono::seconds kGenerous{60};

// Blocks until a request on the card is pending in the bank; false when none came in time.
inline bool WaitUntilPending(int card) {
  constexpr auto kGenerousMs = std::chrono::milliseconds(kGenerous).count();
  return cardsim_wait_until_pending(card, static_cast<int>(kGenerousMs)) != 0;
}
