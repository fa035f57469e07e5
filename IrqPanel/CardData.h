#pragma once

// The panel's data model, without the window: a card's record, its change-of-state bytes, and
// the kinds of card the panel tells apart by device ID.

#include <array>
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

// What the device ID says of a card; an ID of no known kind is a generic card.
struct TCardKind {
  std::uint32_t cosGroups = 0;  // change-of-state groups; 0 for the other kinds
  bool isWatchdog = false;
};
TCardKind ClassifyCard(std::uint32_t deviceId);
