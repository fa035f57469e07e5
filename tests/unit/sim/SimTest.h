#pragma once

// Tests of the simulated bank on its manual clock.

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

#include "driver/KEVRA32.h"
#include "driver/TALWDM.h"
#include "sim/CardSimControl.h"
#include "tests/support/BankClock.h"
#include "tests/support/BlockingCall.h"
#include "tests/support/CardBank.h"
#include "tests/support/Waits.h"

class SimTest : public ::testing::Test {
 protected:
  // Loads the scenario; AdvanceTo counts from this moment.
  void Load(std::string_view scenario) {
    ASSERT_EQ(cardsim::LoadScenarioText(scenario), "");
    clock_ = BankClock();
  }

  void AdvanceTo(std::int64_t ms) const { clock_.AdvanceTo(ms); }

 private:
  BankClock clock_;
};
