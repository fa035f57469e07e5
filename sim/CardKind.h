#pragma once

// What a device ID makes of a card.

#include <cstdint>

namespace cardsim {

// 3-byte change-of-state groups the card reports; 0 for a card without change of state.
std::uint32_t CosGroupsOf(std::uint32_t deviceId);
bool IsWatchdogDevice(std::uint32_t deviceId);

}  // namespace cardsim
