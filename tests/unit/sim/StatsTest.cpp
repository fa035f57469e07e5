// What the bank counts of a card's interrupts and waits, and the re-arm gaps between a wait's
// return and the card's next wait, on the manual clock.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/GapHistogram.h"
#include "sim/control/Commands.h"
#include "sim/files/Scenario.h"
#include "tests/unit/sim/SimTest.h"

namespace {

// The struct starts zeroed, so if the call fails the caller compares defined values, and the
// failure is recorded here.
CardsimCardStats StatsOf(int card) {
  CardsimCardStats stats{};
  EXPECT_EQ(cardsim_card_stats(card, &stats), 1);
  return stats;
}

// One wait on the card that an interrupt from the control API ends.
void CountOne(int card) {
  BlockingCall wait = StartWait(card);
  ASSERT_TRUE(WaitUntilPending(card));
  ASSERT_EQ(cardsim_raise_interrupt(card), 1);
  ASSERT_EQ(wait.Get().value, 1U);
}

class StatsTest : public SimTest {};

TEST_F(StatsTest, AnInterruptNoWaitTakesIsLostAndPeriodsBelowAMillisecondRunInTurn) {
  Load(Card(0x1234, 0x280, "Fast", "irq_period_us = 250") + Card(0x7A10, 0x2A0, "COS"));
  // Pending before the clock moves, or the first of the four interrupts would be lost like the
  // other three.
  BlockingCall wait = StartWait(0);
  ASSERT_TRUE(WaitUntilPending(0));
  AdvanceTo(1);  // four interrupts, at 250, 500, 750 and 1000 µs: the first ends the wait
  EXPECT_EQ(wait.Get().value, 1U);
  // A change-of-state wait takes no generic interrupt.
  std::uint8_t inputs[3] = {};
  BlockingCall cosWait(1, [&] { return COSWaitForIRQ(1, 1, inputs); });
  ASSERT_TRUE(WaitUntilPending(1));
  EXPECT_EQ(cardsim_raise_interrupt(1), 0);
  // The generic interrupt did not end this wait, so it takes an abort to release its thread before
  // Get.
  EXPECT_EQ(AbortRequest(1), 1U);
  cosWait.Get();

  const CardsimCardStats fast = StatsOf(0);
  EXPECT_EQ(fast.interruptsRaised, 4U);
  EXPECT_EQ(fast.interruptsTaken, 1U);
  // Raised splits into taken and lost: 4 = 1 + 3. The wait is not started again after the first
  // interrupt, so the other three find nobody.
  EXPECT_EQ(fast.interruptsLost, 3U);
  const CardsimCardStats cos = StatsOf(1);
  EXPECT_EQ(cos.interruptsRaised, 1U);
  // Counted as lost although a wait was pending, because that wait does not take this kind of
  // interrupt.
  EXPECT_EQ(cos.interruptsLost, 1U);
}

TEST_F(StatsTest, EveryWaitIsCountedByHowItEnded) {
  Load(kMixedBank);
  CountOne(kCOSTwoCard);  // a generic wait takes a change-of-state card's interrupt too
  {
    BlockingCall aborted = StartWait(kCOSTwoCard);
    ASSERT_TRUE(WaitUntilPending(kCOSTwoCard));
    EXPECT_EQ(WaitForIRQ(kCOSTwoCard), 0U);  // refused: one is pending
    EXPECT_EQ(AbortRequest(kCOSTwoCard), 1U);
    EXPECT_EQ(aborted.Get().lastError, 995U);
  }
  std::uint8_t inputs[3] = {};
  EXPECT_EQ(COSWaitForIRQ(kCOSTwoCard, 1, inputs), 0U);  // the card has two groups
  // Set up with 1, so the very next wait is the one that fails. It returns 0 without blocking and
  // can run on the test's own thread.
  ASSERT_EQ(cardsim_fail_wait(kCOSTwoCard, 1, 31), 1);
  EXPECT_EQ(WaitForIRQ(kCOSTwoCard), 0U);
  // Left blocked while the counts are read, so that one wait is still under way.
  BlockingCall underWay = StartWait(kCOSTwoCard);
  ASSERT_TRUE(WaitUntilPending(kCOSTwoCard));

  const CardsimCardStats stats = StatsOf(kCOSTwoCard);
  // Refused and failed calls count as begun too: 1 interrupted, 1 aborted, 1 refused, 2 failed
  // (the wrong group count and the arranged error) and 1 under way make 6.
  EXPECT_EQ(stats.waitsBegun, 6U);
  EXPECT_EQ(stats.waitsInterrupted, 1U);
  EXPECT_EQ(stats.waitsAborted, 1U);
  EXPECT_EQ(stats.waitsRefused, 1U);
  EXPECT_EQ(stats.waitsFailed, 2U);
  EXPECT_EQ(stats.waitsUnderWay, 1U);
  EXPECT_EQ(stats.interruptsRaised, 1U);
  EXPECT_EQ(StatsOf(kGenericCard).waitsBegun, 0U) << "another card's count";
  // Releases the blocked thread after the counts were read; any earlier, the wait would show up as
  // aborted.
  EXPECT_EQ(AbortRequest(kCOSTwoCard), 1U);
}

TEST_F(StatsTest, AnArmedWatchdogHandlerTakesTheTimeOutsInterrupt) {
  Load(kMixedBank);
  ASSERT_EQ(WDGHandleIRQ(kWatchdogCard, 2), 1U);
  ASSERT_EQ(WDGStart(kWatchdogCard), 1U);
  ASSERT_EQ(cardsim_expire_watchdog(kWatchdogCard), 1);
  const CardsimCardStats stats = StatsOf(kWatchdogCard);
  EXPECT_EQ(stats.interruptsRaised, 1U);
  // The handler has a count of its own, so an interrupt that it takes is not lost even though no
  // thread was waiting.
  EXPECT_EQ(stats.interruptsHandled, 1U);
  EXPECT_EQ(stats.interruptsLost, 0U);
}

TEST_F(StatsTest, TheRearmGapRunsFromAWaitsReturnWithAnInterruptToTheCardsNextWait) {
  Load(kMixedBank);
  // Gaps of 2 ms, 2 ms, 2 ms and 7 ms; an aborted wait and a reset start none.
  std::int64_t now = 0;
  for (const std::int64_t gapMs : {2, 2, 2, 7}) {
    CountOne(kGenericCard);
    AdvanceTo(now += gapMs);
  }
  // A gap is recorded when the next wait begins, so this fifth wait is needed to close the 7 ms
  // one.
  CountOne(kGenericCard);
  CardsimCardStats stats = StatsOf(kGenericCard);
  EXPECT_EQ(stats.gaps, 4U);
  // Of 2000, 2000, 2000 and 7000 the second in rank is 2000, in a bucket from 1984 to 2015, and a
  // quantile gives the bucket's top. The bucket of 7000 reaches 7039, so there the result is held
  // down to the worst gap seen.
  EXPECT_EQ(stats.gapMedianUs, 2015) << "the top of 2000's bucket";
  EXPECT_EQ(stats.gap99thUs, 7000) << "never above the worst";
  EXPECT_EQ(stats.gapWorstUs, 7000);

  // Also forgets the last return, so the 5 ms up to the next wait do not count as a gap.
  cardsim_reset_stats();
  AdvanceTo(now += 5);
  CountOne(kGenericCard);
  {
    // Begins at the same clock time as the return before it, which makes the one gap counted after
    // the reset 0 µs long.
    BlockingCall aborted = StartWait(kGenericCard);
    ASSERT_TRUE(WaitUntilPending(kGenericCard));
    AdvanceTo(now += 3);
    EXPECT_EQ(AbortRequest(kGenericCard), 1U);
    aborted.Get();
  }
  // An aborted wait's return opens no gap, so these 9 ms must not appear in the worst.
  AdvanceTo(now += 9);
  CountOne(kGenericCard);
  stats = StatsOf(kGenericCard);
  EXPECT_EQ(stats.gaps, 1U) << "only from the return before the aborted wait";
  EXPECT_EQ(stats.gapWorstUs, 0);
  EXPECT_EQ(stats.waitsBegun, 3U);
}

TEST_F(StatsTest, AResetCountsTheWaitUnderWayAsBegun) {
  Load(kMixedBank);
  CountOne(kGenericCard);
  BlockingCall wait = StartWait(kGenericCard);
  ASSERT_TRUE(WaitUntilPending(kGenericCard));
  // The finished wait and its gap are dropped, but the blocked wait is carried over as begun.
  // Otherwise it would end after the reset and leave more waits ended than begun.
  cardsim_reset_stats();
  ASSERT_EQ(cardsim_raise_interrupt(kGenericCard), 1);
  wait.Get();
  const CardsimCardStats stats = StatsOf(kGenericCard);
  EXPECT_EQ(stats.waitsBegun, 1U);
  EXPECT_EQ(stats.waitsInterrupted, 1U);
  EXPECT_EQ(stats.waitsUnderWay, 0U);
  EXPECT_EQ(stats.gaps, 0U);
  EXPECT_EQ(stats.interruptsRaised, 1U);
}

TEST(GapHistogramTest, QuantilesAreExactBelow64AndAtMostAThirtySecondAboveOverTheWholeRange) {
  struct Case {
    std::int64_t value;
    std::int64_t top;  // of its bucket
  };
  // The tops fit 32 equal buckets for each doubling from 64 up: 64 to 127 in steps of 2, 128 to
  // 255 in steps of 4. For 1,000,000 the step is 16384, so its bucket runs from 999424 to 1015807.
  const std::vector<Case> cases = {
      {0, 0},
      {1, 1},
      {63, 63},
      {64, 65},
      {65, 65},
      {127, 127},
      {128, 131},
      {1000, 1007},
      {4095, 4095},
      {4096, 4223},
      {1'000'000, 1'015'807},
      {std::int64_t{1} << 36, 70'866'960'383},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.value);
    cardsim::GapHistogram gaps;
    gaps.Add(one.value);
    // The large second value is needed as well: quantiles never exceed the worst value, so with 64
    // alone the median would be 64 and not its bucket's top, 65. With two values, the median is
    // the lower one.
    gaps.Add(std::int64_t{1} << 40);  // beyond the last bucket: counted, and kept as the worst
    EXPECT_EQ(gaps.Quantile(0.5), one.top);
    // Integer division, so values below 32 must come back exact. For 4096 the error is 127 against
    // a limit of 128.
    EXPECT_LE(one.top - one.value, one.value / 32);
    EXPECT_EQ(gaps.Quantile(1), std::int64_t{1} << 40);
    EXPECT_EQ(gaps.Worst(), std::int64_t{1} << 40);
  }
}

TEST(GapHistogramTest, TheMedianAndThe99thPercentileCountRanks) {
  cardsim::GapHistogram gaps;
  // An empty histogram answers -1, which cannot be mistaken for a real gap of 0.
  EXPECT_EQ(gaps.Quantile(0.5), -1);
  EXPECT_EQ(gaps.Worst(), -1);
  // The tens take ranks 1 to 98, 20 is rank 99 and 30 is rank 100, so the 99th percentile must
  // stop at 20 and leave 30 as the worst.
  for (int i = 0; i < 98; ++i) gaps.Add(10);
  gaps.Add(20);
  gaps.Add(30);
  EXPECT_EQ(gaps.Count(), 100U);
  EXPECT_EQ(gaps.Quantile(0.5), 10);
  EXPECT_EQ(gaps.Quantile(0.99), 20);
  EXPECT_EQ(gaps.Worst(), 30);
}

TEST(StatsScenarioTest, APeriodInMicrosecondsOrMillisecondsNotBoth) {
  const std::string card = "[[card]]\ndevice_id = 0x1234\nbase = 0x280\n";
  struct Case {
    std::string extra;
    std::string error;
    std::int64_t periodUs;
  };
  const std::vector<Case> cases = {
      {"irq_period_us = 250\n", "", 250},
      {"irq_period_ms = 3\n", "", 3000},
      {"irq_period_us = 2147483647\n", "", 2147483647},
      {"irq_period_us = -1\n", "bad.toml:4: 'irq_period_us' is outside 0..2147483647", 0},
      {"irq_period_us = 0.5\n", "bad.toml:4: 'irq_period_us' must be an integer", 0},
      {"irq_period_ms = 1\nirq_period_us = 500\n",
       "bad.toml:5: 'irq_period_us' and 'irq_period_ms' set one period: give one", 0},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.extra);
    const cardsim::LoadedScenario loaded = cardsim::ParseScenario(card + one.extra, "bad.toml");
    EXPECT_EQ(loaded.error, one.error);
    // A case with an error has no card worth reading, and at(0) would throw on an empty list; its
    // periodUs of 0 is a filler.
    if (one.error.empty()) {
      EXPECT_EQ(loaded.scenario.cards.at(0).irqPeriodUs, one.periodUs);
    }
  }
}

class StatsCommandTest : public SimTest {
 protected:
  // Hands the command line straight to the code that answers it and returns the answer line by
  // line.
  static std::vector<std::string> Run(const std::string& line) {
    return cardsim::control::Answer(line, std::chrono::milliseconds(0));
  }
};

TEST_F(StatsCommandTest, ShowsEachCardOrOneAndResets) {
  Load(kMixedBank);
  CountOne(kGenericCard);
  AdvanceTo(4);
  CountOne(kGenericCard);
  // Two waits 4 ms apart leave one gap. Its bucket reaches 4031 µs, but quantiles are held to the
  // worst gap, so all three figures read 4000.
  const std::string generic =
      "card 0: interrupts 2 raised, 2 taken by a wait, 0 lost with no wait pending; waits 2 "
      "begun: 2 ended by an interrupt, 0 aborted, 0 failed with an error, 0 refused with one "
      "pending, 0 under way; re-arm gap median 4000 us, 99th percentile 4000 us, worst 4000 us "
      "(1 gap)";
  const std::vector<std::string> all = Run("stats");
  ASSERT_EQ(all.size(), 4U);
  EXPECT_EQ(all[0], generic);
  // The watchdog card's line has an extra count for its handler, which card 0's line leaves out.
  // With no gap recorded, words replace the three figures.
  EXPECT_EQ(all[3],
            "card 3: interrupts 0 raised, 0 taken by a wait, 0 by the watchdog handler, 0 lost "
            "with no wait pending; waits 0 begun: 0 ended by an interrupt, 0 aborted, 0 failed "
            "with an error, 0 refused with one pending, 0 under way; re-arm gap not seen yet");
  EXPECT_EQ(Run("stats 0"), std::vector<std::string>{generic});
  EXPECT_EQ(Run("stats reset"), std::vector<std::string>{"every card counts again from now"});
  // The first 40 characters run up to "taken by ", enough to show that both counts are back at
  // zero.
  EXPECT_EQ(Run("stats 0").at(0).substr(0, 40), "card 0: interrupts 0 raised, 0 taken by ");
  EXPECT_EQ(Run("stats 4"),
            std::vector<std::string>{"error: no card 4: the bank has cards 0 to 3"});
  // A reset covers the whole bank, so a card number after it is a usage error and not a reset of
  // that card.
  EXPECT_EQ(Run("stats reset 0"), std::vector<std::string>{"error: usage: stats [CARD|reset]"});
}

}  // namespace
