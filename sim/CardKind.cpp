/*
 * Maps a device ID to its traits with plain switches, where an ID not listed falls to 0 or false
 * instead of an error.
 */
#include "sim/CardKind.h"

namespace cardsim {

std::uint32_t CosGroupsOf(std::uint32_t deviceId) {
  switch (deviceId) {
    case 0x7A10:
    case 0x7A18:
      return 1;
    case 0x7A20:
      return 2;
    default:
      return 0;
  }
}

bool IsWatchdogDevice(std::uint32_t deviceId) {
  switch (deviceId) {
    case 0x7B00:
    case 0x7B08:
    case 0x7B10:
    case 0x7B11:
      return true;
    default:
      return false;
  }
}

}  // namespace cardsim
