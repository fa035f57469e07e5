// Run with CARDSIM_SCENARIO naming the sample scenario, on the real clock.

#include <cstdint>
#include <string>

#include "driver/KEVRA32.h"
#include "driver/TALWDM.h"
#include "sim/CardSimControl.h"
#include "tests/support/BlockingCall.h"
#include "tests/support/Query.h"
#include "tests/support/Waits.h"

namespace {

// Nothing here loads a bank: the driver calls have to find the one from the scenario file in
// place.
TEST(EnvironmentTest, TheBankComesFromTheFileCardsimScenarioNames) {
  ASSERT_EQ(GetNumCards(), 5U);
  const CardInfo info = QueryCardInfoOf(3);
  ASSERT_TRUE(info.answered);
  EXPECT_EQ(info.name, "Watchdog Card");
  EXPECT_EQ(info.deviceId, 0x7B00U);
}

TEST(EnvironmentTest, OnTheRealClockGeneratorsRun) {
  BlockingCall wait = StartWait(0);  // the sample's card 0 interrupts every 500 ms
  EXPECT_EQ(wait.Get().value, 1U);
}

TEST(EnvironmentTest, OnTheRealClockTheWatchdogTimesOut) {
  constexpr int kWatchdog = 3;
  BlockingCall wait = StartWait(kWatchdog);
  // A timeout of 50 ms runs out in real time, with no clock for the test to move. The interrupt of
  // the time-out is what ends the wait above.
  WDGSetTimeout(kWatchdog, 50.0, 2.08333);
  WDGStart(kWatchdog);
  EXPECT_EQ(wait.Get().value, 1U);
  EXPECT_EQ(InPortB(0x300 + 4) & 1, 0);
}

// Both kinds of wait count towards the failure: the change-of-state wait is the card's first, so
// the generic wait after it is the second and fails with 31.
TEST(EnvironmentTest, OnTheRealClockALateWaitReturnsAndTheFaultyOneFails) {
  constexpr int kBroken = 4;  // late by 250 ms, its second wait fails with 31
  std::uint8_t data[3] = {};
  BlockingCall late(kBroken, [&] { return COSWaitForIRQ(kBroken, 1, data); });
  ASSERT_TRUE(WaitUntilPending(kBroken));
  const std::uint8_t inputs[] = {1, 2, 3};
  EXPECT_EQ(cardsim_set_inputs(kBroken, inputs, sizeof inputs), 1);
  EXPECT_EQ(late.Get().value, 1U);
  const CallResult faulty = StartWait(kBroken).Get();
  EXPECT_EQ(faulty.value, 0U);
  EXPECT_EQ(faulty.lastError, 31U);
}

}  // namespace
