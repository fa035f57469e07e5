#pragma once

// A card's I/O ports, from its base address: the panel reads the watchdog's running flag and
// acknowledges a change of state there, the bank answers them, and the replay knows a port as a
// card's by its range.

#include <cstdint>

namespace driver {

inline constexpr std::uint32_t kCardPortCount = 16;         // the base and the fifteen after it
inline constexpr std::uint32_t kWatchdogFlagOffset = 4;     // bit 0: 1 while the watchdog runs
inline constexpr std::uint32_t kCOSAcknowledgeOffset = 11;  // written after a change of state

}  // namespace driver
