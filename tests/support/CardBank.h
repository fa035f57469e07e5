#pragma once

// Scenario text for the simulated bank: one card, and the bank of one card of each kind that
// most tests run on.

#include <cstdint>
#include <string>
#include <string_view>

// A scenario card as TOML; `extra` adds settings such as "query_fails = true".
inline std::string Card(std::uint32_t deviceId, std::uint32_t base, std::string_view name,
                        std::string_view extra = {}) {
  return "[[card]]\ndevice_id = " + std::to_string(deviceId) + "\nbase = " + std::to_string(base) +
         "\nname = \"" + std::string(name) + "\"\n" + std::string(extra) + "\n";
}

// One card of each kind, nothing live: events come only from the test.
inline const std::string kMixedBank =
    Card(0x1234, 0x280, "Generic") + Card(0x7A10, 0x2A0, "COS One", "inputs = [0x01, 0x02, 0x03]") +
    Card(0x7A20, 0x2C0, "COS Two") +
    Card(0x7B00, 0x300, "Watchdog", "temperature = 36.5\nstatus = 0x1A3");

inline constexpr int kGenericCard = 0;
inline constexpr int kCOSOneCard = 1;  // one change-of-state group
inline constexpr int kCOSTwoCard = 2;  // two
inline constexpr int kWatchdogCard = 3;
