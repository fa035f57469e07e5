/*
 * Pins down how a card's one pending request begins and ends: by an interrupt, a change of inputs,
 * an abort, or the loading of another scenario. A blocking wait runs beside the test in a
 * BlockingCall, and the test acts on the card once WaitUntilPending has seen the request, since an
 * interrupt that comes earlier would be lost. A request that gets its interrupt returns 1; one
 * that is ended otherwise returns 0 with last error 995, and a refused call returns 0 with 1, 20
 * or 87. The bank in use has a generic card 0, change-of-state cards 1 and 2 with one and two
 * groups, and a watchdog card 3.
 */
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "tests/unit/sim/SimTest.h"

namespace {

class RequestTest : public SimTest {
 protected:
  void SetUp() override { Load(kMixedBank); }
};

TEST_F(RequestTest, AWaitEndsWithItsCardsNextInterrupt) {
  EXPECT_EQ(cardsim_raise_interrupt(0), 0) << "nobody waits: the interrupt is lost";
  // The interrupt raised above must not be kept for this wait: if it were, the wait would end at
  // once instead of staying pending.
  BlockingCall wait = StartWait(0);
  ASSERT_TRUE(WaitUntilPending(0));
  // The return value tells whether a request took the interrupt. Card 1 has none, so it gives 0,
  // and card 0's wait must stay as it was.
  EXPECT_EQ(cardsim_raise_interrupt(1), 0);
  EXPECT_EQ(cardsim_has_pending(0), 1);

  EXPECT_EQ(cardsim_raise_interrupt(0), 1);
  EXPECT_EQ(wait.Get().value, 1U);
  EXPECT_EQ(cardsim_has_pending(0), 0);
}

TEST_F(RequestTest, AbortEndsTheWaitWith995AndTheCardTakesTheNextRequest) {
  EXPECT_EQ(AbortRequest(2), 0U) << "nothing pending";
  BlockingCall aborted = StartWait(2);
  ASSERT_TRUE(WaitUntilPending(2));
  EXPECT_EQ(AbortRequest(2), 1U);
  const CallResult result = aborted.Get();
  EXPECT_EQ(result.value, 0U);
  EXPECT_EQ(result.lastError, 995U);
  EXPECT_EQ(AbortRequest(2), 0U);

  // An abort frees the card's single slot, so this wait is accepted and ends with 1 rather than
  // with a leftover 995.
  BlockingCall next = StartWait(2);
  ASSERT_TRUE(WaitUntilPending(2));
  EXPECT_EQ(cardsim_raise_interrupt(2), 1);
  EXPECT_EQ(next.Get().value, 1U);
}

TEST_F(RequestTest, AnArmedWatchdogHandlerIsAbortedLikeAWait) {
  // Arming returns at once on the test's own thread and leaves the request pending, which is why
  // no BlockingCall or WaitUntilPending is needed here.
  EXPECT_EQ(WDGHandleIRQ(3, 2), 1U);
  EXPECT_EQ(cardsim_has_pending(3), 1);
  EXPECT_EQ(AbortRequest(3), 1U);
  EXPECT_EQ(cardsim_has_pending(3), 0);
  EXPECT_EQ(AbortRequest(3), 0U);
}

// A second request on a card; what it returns.
using SecondRequest = std::function<std::uint32_t(int card)>;

TEST_F(RequestTest, ASecondRequestOnACardFailsAtOnceWithError1) {
  std::uint8_t data[6] = {};
  const SecondRequest wait = [](int card) { return WaitForIRQ(card); };
  // The group count has to match the card, or the call could fail with 87 for its arguments
  // instead of 1 for the request already pending. Six bytes of data are enough for two groups of
  // three.
  const SecondRequest cosWait = [&](int card) {
    return COSWaitForIRQ(card, card == 1 ? 1 : 2, data);
  };
  const SecondRequest handle = [](int card) { return WDGHandleIRQ(card, 2); };
  struct Case {
    const char* what;
    int card;
    bool firstIsWait;  // a WaitForIRQ on a thread; otherwise an armed handler
    SecondRequest second;
  };
  const Case cases[] = {
      {"wait, then wait", 0, true, wait},          {"wait, then COS wait", 1, true, cosWait},
      {"wait, then handler", 3, true, handle},     {"handler, then wait", 3, false, wait},
      {"handler, then handler", 3, false, handle},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Filled just for a blocked wait. An armed handler has already returned, so there is no thread
    // whose result could be collected.
    std::optional<BlockingCall> first;
    if (c.firstIsWait) {
      first.emplace(c.card, [card = c.card] { return WaitForIRQ(card); });
    } else {
      ASSERT_EQ(WDGHandleIRQ(c.card, 2), 1U);
    }
    ASSERT_TRUE(WaitUntilPending(c.card));
    // Cleared so that the 1 read after the call is the second request's own error and not one left
    // by the case before.
    SetLastError(0);
    EXPECT_EQ(c.second(c.card), 0U);
    EXPECT_EQ(GetLastError(), 1U);
    // The first request is still the card's, and still ends as it should.
    EXPECT_EQ(AbortRequest(c.card), 1U);
    if (first) {
      EXPECT_EQ(first->Get().lastError, 995U);
    }
    EXPECT_EQ(cardsim_has_pending(c.card), 0);
  }
}

TEST_F(RequestTest, AChangeOfStateWaitGetsTheNewInputsAndIgnoresGenericInterrupts) {
  std::array<std::uint8_t, 6> data{};
  // The call writes into data from another thread, so data is declared before the wait and
  // outlives it.
  BlockingCall wait(2, [&] { return COSWaitForIRQ(2, 2, data.data()); });
  ASSERT_TRUE(WaitUntilPending(2));
  EXPECT_EQ(cardsim_raise_interrupt(2), 0);
  const std::uint8_t tooShort[] = {1, 2, 3};
  // Card 2 takes six bytes, three for each of its two groups. Three are refused with 0, and the
  // wait has to survive the refusal.
  EXPECT_EQ(cardsim_set_inputs(2, tooShort, sizeof tooShort), 0);
  EXPECT_EQ(cardsim_has_pending(2), 1);

  const std::uint8_t inputs[] = {0x12, 0x34, 0x56, 0xAB, 0xCD, 0xEF};
  EXPECT_EQ(cardsim_set_inputs(2, inputs, sizeof inputs), 1);
  EXPECT_EQ(wait.Get().value, 1U);
  EXPECT_EQ(data, (std::array<std::uint8_t, 6>{0x12, 0x34, 0x56, 0xAB, 0xCD, 0xEF}));
}

TEST_F(RequestTest, AChangeOfStateEndsAGenericWaitToo) {
  // WaitForIRQ passes no buffer, so the new inputs serve here purely as the interrupt that ends
  // it.
  BlockingCall wait = StartWait(1);
  ASSERT_TRUE(WaitUntilPending(1));
  const std::uint8_t inputs[] = {0xFF, 0x00, 0x7F};
  EXPECT_EQ(cardsim_set_inputs(1, inputs, sizeof inputs), 1);
  EXPECT_EQ(wait.Get().value, 1U);
}

TEST_F(RequestTest, BadWaitsFailAtOnceAndTouchNothing) {
  struct Case {
    const char* what;
    int card;
    std::uint32_t groups;
    bool nullData;
    std::uint32_t error;
  };
  // A card number outside 0..3 gives 20; on an existing card, a group count that does not fit it
  // or a null buffer gives 87.
  const Case cases[] = {
      {"card past the last", 4, 1, false, 20},
      {"negative card", -1, 1, false, 20},
      {"more groups than the card", 1, 2, false, 87},
      {"fewer groups than the card", 2, 1, false, 87},
      {"generic card", 0, 1, false, 87},
      {"generic card, no groups", 0, 0, false, 87},
      {"watchdog card", 3, 1, false, 87},
      {"no buffer", 1, 1, true, 87},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Eight bytes are more than the largest request here could fill (two groups, six bytes), and
    // the 0xEE pattern shows up a stray write, even one of zeros.
    std::array<std::uint8_t, 8> guard;
    guard.fill(0xEE);
    SetLastError(0);
    EXPECT_EQ(COSWaitForIRQ(c.card, c.groups, c.nullData ? nullptr : guard.data()), 0U);
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_EQ(guard, (std::array<std::uint8_t, 8>{0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}));
    EXPECT_EQ(cardsim_has_pending(c.card), 0);
  }
  // 0x7FFFFFFF is the largest int, where a bound check that first added 1 to the card number would
  // overflow.
  for (const int card : {4, -1, 0x7FFFFFFF}) {
    SetLastError(0);
    EXPECT_EQ(WaitForIRQ(card), 0U);
    EXPECT_EQ(GetLastError(), 20U);
  }
  // The bank still works.
  std::uint8_t data[3] = {};
  BlockingCall wait(1, [&] { return COSWaitForIRQ(1, 1, data); });
  ASSERT_TRUE(WaitUntilPending(1));
  const std::uint8_t inputs[] = {4, 5, 6};
  EXPECT_EQ(cardsim_set_inputs(1, inputs, sizeof inputs), 1);
  EXPECT_EQ(wait.Get().value, 1U);
}

TEST_F(RequestTest, ANewScenarioEndsTheOldBanksRequestsWith995) {
  BlockingCall wait = StartWait(0);
  ASSERT_TRUE(WaitUntilPending(0));
  ASSERT_EQ(WDGHandleIRQ(3, 1), 1U);
  // Replaces the bank while card 0's thread is still blocked and card 3's handler still armed. The
  // thread has to be released with 995, and the new cards must not inherit either request.
  Load(kMixedBank);
  const CallResult result = wait.Get();
  EXPECT_EQ(result.value, 0U);
  EXPECT_EQ(result.lastError, 995U);
  EXPECT_EQ(cardsim_has_pending(0), 0);
  EXPECT_EQ(cardsim_has_pending(3), 0);
}

// Many threads blocked on the bank while another ends their waits, by interrupt or abort.
TEST_F(RequestTest, ManyWaitersEachGetWhatEndedTheirWait) {
  constexpr int kCards = 4;
  constexpr int kRounds = 200;
  std::vector<std::thread> waiters;
  waiters.reserve(kCards);
  std::array<std::vector<CallResult>, kCards> results;
  for (int card = 0; card < kCards; ++card) {
    // A waiter appends to its own card's vector alone, and the test reads the vectors after the
    // joins, so no lock is needed. GetLastError is read on the waiting thread, straight after the
    // wait.
    waiters.emplace_back([card, &results] {
      for (int round = 0; round < kRounds; ++round) {
        const std::uint32_t value = WaitForIRQ(card);
        results[static_cast<std::size_t>(card)].push_back(
            {value, static_cast<std::uint32_t>(GetLastError())});
      }
    });
  }
  for (int round = 0; round < kRounds; ++round) {
    for (int card = 0; card < kCards; ++card) {
      if (!WaitUntilPending(card)) {
        // A fatal assertion would return from the test and destroy joinable threads, which calls
        // std::terminate. The failure is therefore just recorded, and the break leaves the inner
        // loop alone.
        ADD_FAILURE() << "card " << card << " never waited in round " << round;
        break;
      }
      if (round % 2 == 0) {
        EXPECT_EQ(cardsim_raise_interrupt(card), 1);
      } else {
        EXPECT_EQ(AbortRequest(card), 1U);
      }
    }
  }
  for (std::thread& waiter : waiters) waiter.join();
  for (const std::vector<CallResult>& cardResults : results) {
    ASSERT_EQ(cardResults.size(), std::size_t{kRounds});
    for (std::size_t round = 0; round < cardResults.size(); ++round) {
      // Same parity as in the loop that ended the waits: round 0 was interrupted, round 1 aborted,
      // and so on. One lost or doubled ending would shift the later results against it.
      if (round % 2 == 0) {
        EXPECT_EQ(cardResults[round].value, 1U);
      } else {
        EXPECT_EQ(cardResults[round].value, 0U);
        EXPECT_EQ(cardResults[round].lastError, 995U);
      }
    }
  }
}

}  // namespace
