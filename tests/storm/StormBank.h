#pragma once

// The bank the storms run on: eight cards, generic, change-of-state and watchdog, one of them a
// two-group change-of-state card that fails its query (the panel takes it for a generic card).

#include <array>
#include <cstdint>
#include <string>

#include "tests/support/CardBank.h"

namespace storm {

struct BankCard {
  std::uint32_t deviceId;
  std::uint32_t cosGroups;  // as the bank has them
  bool queryFails;
};

inline constexpr std::array<BankCard, 8> kStormCards{{
    {0x1234, 0, false},
    {0x7A10, 1, false},
    {0x7B00, 0, false},
    {0x7A20, 2, false},
    {0x7A20, 2, true},
    {0x7B10, 0, false},
    {0x7A18, 1, false},
    {0x5555, 0, false},
}};

inline const std::array<std::uint32_t, kStormCards.size()> kStormCOSGroups = [] {
  std::array<std::uint32_t, kStormCards.size()> groups{};
  for (std::size_t card = 0; card < groups.size(); ++card)
    groups[card] = kStormCards[card].cosGroups;
  return groups;
}();

inline std::string StormBank() {
  std::string text;
  for (std::uint32_t card = 0; card < kStormCards.size(); ++card) {
    text += Card(kStormCards[card].deviceId, 0x200 + 0x20 * card, "Card " + std::to_string(card),
                 kStormCards[card].queryFails ? "query_fails = true" : "");
  }
  return text;
}

}  // namespace storm
