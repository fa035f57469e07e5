#pragma once

// The one-card banks the benchmarks run on, and the way they drive a card: an event is made the
// moment a wait is pending on it, as fast as the waiting side can take events.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "CardSimControl.h"

namespace bench {

// A card of no special kind: interrupts are only counted.
inline constexpr std::string_view kGenericCard =
    "[[card]]\ndevice_id = 0x1234\nbase = 0x280\nname = \"Generic\"\n";
// A change-of-state card with two groups: its refresh does the most (label, group, port write).
inline constexpr std::string_view kTwoGroupCard =
    "[[card]]\ndevice_id = 0x7A20\nbase = 0x2C0\nname = \"COS\"\n";
inline constexpr int kTwoGroupBytes = 6;

// Only a fault ever waits this long.
inline constexpr int kGenerousMs = 10000;

// False when no wait came in time or the event was not taken.
inline bool RaiseWhenPending(int card) {
  return cardsim_wait_until_pending(card, kGenerousMs) != 0 && cardsim_raise_interrupt(card) != 0;
}

inline bool SetInputsWhenPending(int card, const std::uint8_t* bytes, std::size_t length) {
  return cardsim_wait_until_pending(card, kGenerousMs) != 0 &&
         cardsim_set_inputs(card, bytes, length) != 0;
}

}  // namespace bench
