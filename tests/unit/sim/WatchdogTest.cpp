/*
 * Drives the simulated watchdog card on a simulated clock and checks what a time-out changes: the
 * running flag, a blocked wait and an armed handler. AdvanceTo takes an absolute time in
 * milliseconds, so each deadline is the time of the last start or pet plus the timeout. Most tests
 * step to one millisecond before the deadline and then onto it, to pin the exact moment.
 */
#include <cstdint>

#include "tests/unit/sim/SimTest.h"

namespace {

constexpr std::uint32_t kFlagPort = 0x300 + 4;
constexpr double kClockRate = 2.08333;

class WatchdogTest : public SimTest {
 protected:
  void SetUp() override { Load(kMixedBank); }

  // Bit 0 of the port is the flag; the mask leaves out the other bits, which belong to whoever
  // writes the port.
  static int RunningFlag() { return InPortB(kFlagPort) & 1; }
};

TEST_F(WatchdogTest, TheRunningFlagDropsAtExactlyTheDeadlineUntilTheNextStart) {
  EXPECT_EQ(RunningFlag(), 1) << "before the first start";
  EXPECT_EQ(WDGSetTimeout(kWatchdogCard, 2000.0, kClockRate), 2000.0);
  EXPECT_EQ(WDGSetResetDuration(kWatchdogCard, 1.0, kClockRate), 1.0);
  WDGStart(kWatchdogCard);
  AdvanceTo(1000);
  WDGPet(kWatchdogCard);  // the deadline moves to 3000
  AdvanceTo(2999);
  EXPECT_EQ(RunningFlag(), 1);
  AdvanceTo(3000);
  EXPECT_EQ(RunningFlag(), 0);

  WDGPet(kWatchdogCard);
  WDGStop(kWatchdogCard);
  EXPECT_EQ(RunningFlag(), 0) << "neither a pet nor a stop undoes a time-out";

  AdvanceTo(3500);
  // Only a new start raises the flag again. It also counts afresh with the timeout set earlier:
  // 3500 + 2000 = 5500.
  WDGStart(kWatchdogCard);
  EXPECT_EQ(RunningFlag(), 1);
  AdvanceTo(5499);
  EXPECT_EQ(RunningFlag(), 1);
  AdvanceTo(5500);
  EXPECT_EQ(RunningFlag(), 0);

  WDGStart(kWatchdogCard);
  AdvanceTo(6000);
  // Stopped at 6000, ahead of the deadline at 7500, so the jump to 60000 passes it without effect.
  WDGStop(kWatchdogCard);
  AdvanceTo(60000);
  EXPECT_EQ(RunningFlag(), 1) << "a stopped watchdog never times out";
}

TEST_F(WatchdogTest, TheTimeoutIsOneSecondUntilSet) {
  WDGStart(kWatchdogCard);
  AdvanceTo(999);
  EXPECT_EQ(RunningFlag(), 1);
  AdvanceTo(1000);
  EXPECT_EQ(RunningFlag(), 0);
}

TEST_F(WatchdogTest, TheFlagPortKeepsItsOtherBits) {
  cardsim_set_port(kFlagPort, 0xF0);
  EXPECT_EQ(InPortB(kFlagPort), 0xF1);
  WDGSetTimeout(kWatchdogCard, 10.0, kClockRate);
  WDGStart(kWatchdogCard);
  AdvanceTo(10);
  // The write sets all eight bits, but bit 0 still reads as the watchdog's state, which is 0 after
  // the time-out: 0xFE.
  OutPortB(kFlagPort, 0xFF);
  EXPECT_EQ(InPortB(kFlagPort), 0xFE);
}

TEST_F(WatchdogTest, ATimeOutEndsAWaitForIRQ) {
  BlockingCall wait = StartWait(kWatchdogCard);
  // The wait must be registered before the clock moves, or the time-out could come before there is
  // anything to end.
  ASSERT_TRUE(WaitUntilPending(kWatchdogCard));
  WDGSetTimeout(kWatchdogCard, 100.0, kClockRate);
  WDGStart(kWatchdogCard);
  AdvanceTo(99);
  EXPECT_EQ(cardsim_has_pending(kWatchdogCard), 1);
  AdvanceTo(100);
  EXPECT_EQ(wait.Get().value, 1U);
}

TEST_F(WatchdogTest, TheTimeOutConsumesTheArmedHandlerWithItsAction) {
  for (const std::uint32_t action : {0U, 1U, 2U, 4U, 5U}) {
    SCOPED_TRACE(action);
    // Loading again gives each action a fresh bank, with no handler armed and the last action back
    // at -1. That keeps action 0 apart from "none yet".
    Load(kMixedBank);
    EXPECT_EQ(cardsim_last_watchdog_action(kWatchdogCard), -1);
    EXPECT_EQ(WDGHandleIRQ(kWatchdogCard, action), 1U);
    WDGSetTimeout(kWatchdogCard, 100.0, kClockRate);
    WDGStart(kWatchdogCard);
    AdvanceTo(99);
    EXPECT_EQ(cardsim_last_watchdog_action(kWatchdogCard), -1);
    AdvanceTo(100);
    EXPECT_EQ(cardsim_last_watchdog_action(kWatchdogCard), static_cast<int>(action));
    EXPECT_EQ(cardsim_has_pending(kWatchdogCard), 0);
    EXPECT_EQ(RunningFlag(), 0);
    EXPECT_EQ(cardsim_reboot_requests(), 0) << "nothing restarts";
  }
}

TEST_F(WatchdogTest, OnlyWatchdogCardsTakeWatchdogCalls) {
  EXPECT_EQ(WDGInit(kWatchdogCard), 1U);
  for (const int card : {0, 1, 2}) {
    SCOPED_TRACE(card);
    EXPECT_EQ(WDGInit(card), 0U);
    // Cleared first, so that the code read below can only come from the next call.
    SetLastError(0);
    EXPECT_EQ(WDGHandleIRQ(card, 2), 0U);
    EXPECT_EQ(GetLastError(), 87U);
    EXPECT_EQ(cardsim_has_pending(card), 0);
    EXPECT_EQ(WDGReadTemp(card), 0.0);
    EXPECT_EQ(WDGReadStatus(card), 0U);
  }
  SetLastError(0);
  // Card 4 is refused with a different code from cards 0 to 2, so callers can tell the two cases
  // apart.
  EXPECT_EQ(WDGHandleIRQ(4, 2), 0U);
  EXPECT_EQ(GetLastError(), 20U);
  EXPECT_EQ(WDGReadTemp(kWatchdogCard), 36.5);
  EXPECT_EQ(WDGReadStatus(kWatchdogCard), 0x1A3U);
}

TEST_F(WatchdogTest, RebootsAreCountedAndAnswerAsTheScenarioSays) {
  EXPECT_EQ(EmergencyReboot(), 1U);
  EXPECT_EQ(EmergencyReboot(), 1U);
  EXPECT_EQ(cardsim_reboot_requests(), 2);
  Load("reboot_succeeds = false");
  EXPECT_EQ(EmergencyReboot(), 0U);
  // Loading a scenario restarts the count, and a refused reboot is counted too.
  EXPECT_EQ(cardsim_reboot_requests(), 1);
}

}  // namespace
