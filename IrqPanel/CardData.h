#pragma once

// The panel's data model, without the window: a card's record and its change-of-state bytes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One change-of-state group: 3 bytes as the card reports them.
using TCOSGroup = std::array<std::uint8_t, 3>;
// A card's change-of-state bytes, one entry a group.
using TCOSData = std::vector<TCOSGroup>;

struct TCardData {
  std::uint32_t Base = 0;
  std::uint32_t COSGroups = 0;  // 0: not a change-of-state card
  bool IsWatchdog = false;
  std::uint32_t IRQCount = 0;
  TCOSData COSData;  // exactly COSGroups groups
  std::string Log;
  std::uint32_t PetCount = 0;  // pet-phase ticks of the current timing test that found it running
};

// The card's record, or null for an index outside the table (no card selected).
inline TCardData* CardIn(std::vector<TCardData>& cards, int card) {
  return card >= 0 && static_cast<std::size_t>(card) < cards.size()
             ? &cards[static_cast<std::size_t>(card)]
             : nullptr;
}
