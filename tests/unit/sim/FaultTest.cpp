#include <array>
#include <cstdint>
#include <string>

#include "tests/unit/sim/SimTest.h"

namespace {

// Card 0 generic, card 1 change of state with one group; the faults come from each test.
std::string Bank(const std::string& genericFaults, const std::string& cosFaults = {}) {
  return Card(0x1234, 0x280, "Generic", genericFaults) + Card(0x7A10, 0x2A0, "COS One", cosFaults);
}

using Inputs = std::array<std::uint8_t, 3>;

class FaultTest : public SimTest {
 protected:
  // A wait on the card that an interrupt ends.
  static CallResult Interrupted(int card) {
    BlockingCall wait = StartWait(card);
    if (!WaitUntilPending(card)) ADD_FAILURE() << "the wait on card " << card << " never started";
    EXPECT_EQ(cardsim_raise_interrupt(card), 1);
    return wait.Get();
  }

  // A wait on the card that must fail without blocking.
  static CallResult FailsAtOnce(int card) {
    CallResult result = StartWait(card).Get();
    EXPECT_EQ(result.value, 0U);
    EXPECT_EQ(cardsim_has_pending(card), 0);
    return result;
  }
};

TEST_F(FaultTest, TheNthWaitOfACardFailsAtOnceWithItsErrorAndOnlyThatOne) {
  for (const std::uint32_t error : {995U, 1U, 31U}) {
    SCOPED_TRACE(error);
    Load(Bank("", "fail_wait_nth = 3\nfail_wait_error = " + std::to_string(error)));
    // Both kinds of wait count, and only waits on this card.
    EXPECT_EQ(Interrupted(1).value, 1U);
    EXPECT_EQ(Interrupted(0).value, 1U);
    Inputs data{};
    BlockingCall cosWait(1, [&] { return COSWaitForIRQ(1, 1, data.data()); });
    ASSERT_TRUE(WaitUntilPending(1));
    EXPECT_EQ(cardsim_set_inputs(1, Inputs{7, 8, 9}.data(), 3), 1);
    EXPECT_EQ(cosWait.Get().value, 1U);

    EXPECT_EQ(FailsAtOnce(1).lastError, error);
    EXPECT_EQ(Interrupted(1).value, 1U) << "the next wait works again";
  }
}

TEST_F(FaultTest, TheControlCallCountsFromNowAndZeroClearsIt) {
  Load(Bank("fail_wait_nth = 1\nfail_wait_error = 31"));
  EXPECT_EQ(cardsim_fail_wait(0, 2, 995), 1) << "replaces the scenario's, counted from now";
  EXPECT_EQ(Interrupted(0).value, 1U);
  EXPECT_EQ(FailsAtOnce(0).lastError, 995U);

  // A wait that fails for its own reason still counts.
  EXPECT_EQ(cardsim_fail_wait(1, 2, 1), 1);
  SetLastError(0);
  EXPECT_EQ(COSWaitForIRQ(1, 2, Inputs{}.data()), 0U);
  EXPECT_EQ(GetLastError(), 87U);
  EXPECT_EQ(FailsAtOnce(1).lastError, 1U);

  EXPECT_EQ(cardsim_fail_wait(0, 1, 31), 1);
  EXPECT_EQ(cardsim_fail_wait(0, 0, 0), 1);
  EXPECT_EQ(Interrupted(0).value, 1U);

  EXPECT_EQ(cardsim_fail_wait(2, 1, 31), 0) << "no such card";
  EXPECT_EQ(cardsim_fail_wait(0, 1, 0), 0) << "a failure needs an error";
  EXPECT_EQ(Interrupted(0).value, 1U);
}

TEST_F(FaultTest, ALateWaitReturnsWhatItsInterruptGaveOnceTheDelayHasPassed) {
  Load(Bank("", "wait_delay_ms = 40"));
  Inputs data{};
  BlockingCall late(1, [&] { return COSWaitForIRQ(1, 1, data.data()); });
  ASSERT_TRUE(WaitUntilPending(1));
  AdvanceTo(10);
  EXPECT_EQ(cardsim_set_inputs(1, Inputs{1, 2, 3}.data(), 3), 1);
  // Taken: nothing is pending any more, so this is lost and an abort finds nothing.
  EXPECT_EQ(cardsim_has_pending(1), 0);
  EXPECT_EQ(cardsim_set_inputs(1, Inputs{4, 5, 6}.data(), 3), 0);
  EXPECT_EQ(AbortRequest(1), 0U);
  AdvanceTo(49);
  EXPECT_FALSE(late.Returned());
  AdvanceTo(50);
  EXPECT_EQ(late.Get().value, 1U);
  EXPECT_EQ(data, (Inputs{1, 2, 3}));

  // Another delay from the control call; 0 completes at once again.
  ASSERT_EQ(cardsim_set_wait_delay(0, 5), 1);
  BlockingCall generic = StartWait(0);
  ASSERT_TRUE(WaitUntilPending(0));
  EXPECT_EQ(cardsim_raise_interrupt(0), 1);
  AdvanceTo(55);
  EXPECT_EQ(generic.Get().value, 1U);
  ASSERT_EQ(cardsim_set_wait_delay(0, 0), 1);
  EXPECT_EQ(Interrupted(0).value, 1U);
  EXPECT_EQ(cardsim_set_wait_delay(0, -1), 0);
  EXPECT_EQ(cardsim_set_wait_delay(2, 5), 0);
}

TEST_F(FaultTest, LateWaitsCompleteInTheirOrderAndANewScenarioCompletesThemAtOnce) {
  Load(Bank("wait_delay_ms = 30"));
  BlockingCall first = StartWait(0);
  ASSERT_TRUE(WaitUntilPending(0));
  EXPECT_EQ(cardsim_raise_interrupt(0), 1);
  // A second wait starts while the first is still on its way, with a shorter delay.
  ASSERT_EQ(cardsim_set_wait_delay(0, 10), 1);
  AdvanceTo(5);
  BlockingCall second = StartWait(0);
  ASSERT_TRUE(WaitUntilPending(0));
  EXPECT_EQ(cardsim_raise_interrupt(0), 1);
  AdvanceTo(15);
  EXPECT_EQ(second.Get().value, 1U);
  EXPECT_FALSE(first.Returned());

  Load(Bank(""));
  EXPECT_EQ(first.Get().value, 1U) << "it had its interrupt";
}

}  // namespace
