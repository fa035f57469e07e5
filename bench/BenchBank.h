#pragma once

// The one-card banks the benchmarks run on, and the ways events come to a card: a storming card
// meets each wait at once by itself; on the others the benchmark makes an event the moment a
// wait is pending, from another thread.

#include <string_view>

#include "sim/CardSimControl.h"

namespace bench {

// A card of no special kind: interrupts are only counted.
inline constexpr std::string_view kGenericCard =
    "[[card]]\ndevice_id = 0x1234\nbase = 0x280\nname = \"Generic\"\n";
// The same, interrupting as fast as it is waited on.
inline constexpr std::string_view kStormingGenericCard =
    "[[card]]\ndevice_id = 0x1234\nbase = 0x280\nname = \"Generic\"\nirq_storm = true\n";
// A storming change-of-state card with two groups: its inputs count up at each wait, and its
// refresh does the most (label, group, port write).
inline constexpr std::string_view kStormingTwoGroupCard =
    "[[card]]\ndevice_id = 0x7A20\nbase = 0x2C0\nname = \"COS\"\nirq_storm = true\n";

// Only a fault ever waits this long.
inline constexpr int kGenerousMs = 10000;

// False when no wait came in time or the event was not taken.
inline bool RaiseWhenPending(int card) {
  return cardsim_wait_until_pending(card, kGenerousMs) != 0 && cardsim_raise_interrupt(card) != 0;
}

}  // namespace bench
