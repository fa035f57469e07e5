#pragma once

// What a card's device ID makes of it: the change-of-state cards with their group counts and
// the watchdog cards. An ID not listed is a generic card.

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace driver {

struct DeviceKind {
  std::uint32_t cosGroups = 0;  // 3-byte change-of-state groups; 0 for the other kinds
  bool isWatchdog = false;
};

struct KnownDevice {
  std::uint32_t deviceId;
  DeviceKind kind;
};

inline constexpr KnownDevice kKnownDevices[] = {
    {0x7A10, {1, false}}, {0x7A18, {1, false}}, {0x7A20, {2, false}}, {0x7B00, {0, true}},
    {0x7B08, {0, true}},  {0x7B10, {0, true}},  {0x7B11, {0, true}},
};

constexpr DeviceKind KindOfDevice(std::uint32_t deviceId) {
  const auto* known =
      std::find_if(std::begin(kKnownDevices), std::end(kKnownDevices),
                   [&](const KnownDevice& device) { return device.deviceId == deviceId; });
  return known != std::end(kKnownDevices) ? known->kind : DeviceKind{};
}

}  // namespace driver
