/*
 * Drives the interrupt and input generators of a card from scenario texts, and checks that a wait
 * ends at the due time and not a millisecond earlier. The tests move a manual clock with
 * AdvanceTo, which takes a point in time and not a step, so the times within a test have to rise.
 * A wait must be pending before the clock moves, as a tick that finds nobody waiting is lost.
 * Storming cards need no clock at all.
 */
#include <array>
#include <cstdint>

#include "tests/unit/sim/SimTest.h"

namespace {

using Bytes = std::array<std::uint8_t, 6>;

class GeneratorTest : public SimTest {
 protected:
  // The inputs a change-of-state wait on the two-group card gets at the clock's `ms`.
  Bytes InputsAt(std::int64_t ms) {
    Bytes data{};
    BlockingCall wait(0, [&] { return COSWaitForIRQ(0, 2, data.data()); });
    if (!WaitUntilPending(0)) {
      ADD_FAILURE() << "the wait never started";
      return {};
    }
    AdvanceTo(ms - 1);
    EXPECT_EQ(cardsim_has_pending(0), 1) << "ended before " << ms;
    AdvanceTo(ms);
    EXPECT_EQ(wait.Get().value, 1U);
    return data;
  }
};

TEST_F(GeneratorTest, AGenericInterruptComesEveryPeriodAndIsLostWithNobodyWaiting) {
  Load(Card(0x1234, 0x280, "Generic", "irq_period_ms = 500"));
  for (const std::int64_t due : {500, 1000, 3000}) {
    SCOPED_TRACE(due);
    BlockingCall wait = StartWait(0);
    ASSERT_TRUE(WaitUntilPending(0));
    AdvanceTo(due - 1);
    EXPECT_EQ(cardsim_has_pending(0), 1);
    AdvanceTo(due);
    EXPECT_EQ(wait.Get().value, 1U);
    if (due == 1000) AdvanceTo(2500);  // three ticks with nobody waiting
  }
}

TEST_F(GeneratorTest, TheInputsCountUpAsOneNumberEveryPeriod) {
  Load(Card(0x7A20, 0x2C0, "COS Two", "inputs = [0, 0, 0, 0, 0, 0xFE]\ninput_period_ms = 700"));
  EXPECT_EQ(InputsAt(700), (Bytes{0, 0, 0, 0, 0, 0xFF}));
  EXPECT_EQ(InputsAt(1400), (Bytes{0, 0, 0, 0, 1, 0x00}));
  AdvanceTo(3500);  // three changes nobody waits for
  // The ticks at 2100, 2800 and 3500 bring the last two bytes from 01 00 to 01 03 with nobody
  // waiting, and the one at 4200 makes 01 04. Missed changes still count.
  EXPECT_EQ(InputsAt(4200), (Bytes{0, 0, 0, 0, 1, 0x04}));
}

TEST_F(GeneratorTest, TheCountWrapsAround) {
  Load(Card(0x7A20, 0x2C0, "COS Two",
            "inputs = [0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF]\ninput_period_ms = 100"));
  EXPECT_EQ(InputsAt(100), (Bytes{}));
}

TEST_F(GeneratorTest, AdvancingFarRunsEachTickInTurn) {
  Load(Card(0x7A20, 0x2C0, "COS Two", "irq_period_ms = 100\ninput_period_ms = 250"));
  Bytes data{};
  BlockingCall wait(0, [&] { return COSWaitForIRQ(0, 2, data.data()); });
  ASSERT_TRUE(WaitUntilPending(0));
  // One jump crosses a hundred interrupt ticks and forty input ticks. The generic interrupts at
  // 100 and 200 must not end the change-of-state wait.
  AdvanceTo(10000);
  EXPECT_EQ(wait.Get().value, 1U);
  EXPECT_EQ(data, (Bytes{0, 0, 0, 0, 0, 1})) << "the wait ends at the first change, at 250";
}

}  // namespace

TEST_F(GeneratorTest, AStormingCardMeetsEveryWaitAtOnceWithNothingLeftPending) {
  Load(Card(0x1234, 0x280, "Generic", "irq_storm = true") +
       Card(0x7A20, 0x2C0, "COS Two", "inputs = [0, 0, 0, 0, 0, 0xFE]\nirq_storm = true"));
  // On the calling thread, with the clock standing still and nobody raising anything.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(WaitForIRQ(0), 1U);
  EXPECT_EQ(AbortRequest(0), 0U);
  Bytes data{};
  ASSERT_EQ(COSWaitForIRQ(1, 2, data.data()), 1U);
  // On a change-of-state card, the storm supplies a change for each wait by counting the inputs
  // up: FE becomes FF, and the next wait carries into the byte before it.
  EXPECT_EQ(data, (Bytes{0, 0, 0, 0, 0, 0xFF}));
  ASSERT_EQ(COSWaitForIRQ(1, 2, data.data()), 1U);
  EXPECT_EQ(data, (Bytes{0, 0, 0, 0, 1, 0x00}));
  EXPECT_EQ(cardsim_has_pending(1), 0);
}
