#pragma once

// Tests of the simulated bank on its manual clock.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "driver/KEVRA32.h"
#include "driver/TALWDM.h"
#include "sim/CardSimControl.h"
#include "tests/unit/sim/BlockingCall.h"

// One card of each kind: 0 generic, 1 and 2 change of state (1 and 2 groups), 3 watchdog.
inline constexpr std::string_view kMixedBank = R"(
[[card]]
device_id = 0x1234
base = 0x280
name = "Generic"

[[card]]
device_id = 0x7A10
base = 0x2A0
name = "COS One"
inputs = [0x01, 0x02, 0x03]

[[card]]
device_id = 0x7A20
base = 0x2C0
name = "COS Two"

[[card]]
device_id = 0x7B00
base = 0x300
name = "Watchdog"
temperature = 36.5
status = 0x1A3
)";

class SimTest : public ::testing::Test {
 protected:
  void SetUp() override { cardsim_use_manual_clock(); }

  // Loads the scenario; AdvanceTo counts from this moment.
  void Load(std::string_view scenario) {
    ASSERT_EQ(cardsim::LoadScenarioText(scenario), "");
    start_ = cardsim_now_ms();
  }

  void AdvanceTo(std::int64_t ms) const { cardsim_advance_clock_to(start_ + ms); }

  static bool WaitUntilPending(int card) {
    return cardsim_wait_until_pending(card, kGenerousMs) == 1;
  }

 private:
  std::int64_t start_ = 0;
};
