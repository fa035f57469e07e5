// The panel under load: random clicks from a fixed seed on eight cards while a thread of the test
// raises interrupts and input changes as fast as it can.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "tests/storm/InterruptStorm.h"
#include "tests/storm/Pick.h"
#include "tests/storm/StormBank.h"
#include "tests/support/Log.h"
#include "tests/support/Messages.h"
#include "tests/support/PanelFixture.h"

namespace storm {
namespace {

constexpr std::uint32_t kSeed = 20240611;
constexpr int kRounds = 1000;

using StormTest = PanelTest;

// The "Aborting IRQ detection..." of a log that no later "IRQ request aborted." answers, each
// end answering one abort at most. Every such click ended a wait, or a worker's next one before
// it blocks in the driver, and that worker ends aborted; a worker running beside it on the card
// may end aborted too, so an end may answer none.
int UnansweredAborts(std::string_view log) {
  int unanswered = 0;
  for (const std::string& message : MessagesIn(log)) {
    if (message == kAborting) ++unanswered;
    if (message == kAborted) unanswered = std::max(unanswered - 1, 0);
  }
  return unanswered;
}

TEST_F(StormTest, EveryWorkerEndsWithExactlyOneFinalMessageInItsOwnCardsLog) {
  Open(StormBank());
  std::vector<int> cosCards;
  std::vector<int> watchdogCards;
  for (int card = 0; card < CardCount(); ++card) {
    if (CardAt(card).COSGroups != 0) cosCards.push_back(card);
    if (CardAt(card).IsWatchdog) watchdogCards.push_back(card);
  }
  ASSERT_EQ(cosCards.size(), 3u);
  ASSERT_EQ(watchdogCards.size(), 2u);
  const auto pickFrom = [](std::mt19937& random, const std::vector<int>& cards) {
    return cards[static_cast<std::size_t>(Pick(random, static_cast<int>(cards.size())))];
  };

  struct Action {
    const char* name;
    std::function<void()> run;
    int done = 0;
  };
  std::mt19937 random(kSeed);
  std::map<int, int> abortClicks;  // by card
  Action actions[] = {
      {"generic starts", [&] { form->GenIRQButton.UserClick(); }},
      {"COS starts",
       [&] {
         Select(pickFrom(random, cosCards));
         form->COSIRQButton.UserClick();
       }},
      {"double starts",
       [&] {
         form->GenIRQButton.UserClick();
         form->GenIRQButton.UserClick();
       }},
      {"aborts",
       [&] {
         ++abortClicks[form->CardCombo.ItemIndex()];
         form->AbortButton.UserClick();
       }},
      {"card switches", [&] { Select(Pick(random, CardCount())); }},
      {"timing tests",
       [&] {
         // Sometimes long enough for the watchdog to time out, 5 s after the start.
         Select(pickFrom(random, watchdogCards));
         form->GoWDGButton.UserClick();
         app->AdvanceBy(Pick(random, 6000));
         form->CancelWDGButton.UserClick();
       }},
  };

  const auto began = std::chrono::steady_clock::now();
  InterruptStorm interrupts(kStormCOSGroups, kSeed);
  for (int round = 0; round < kRounds; ++round) {
    Action& action = actions[Pick(random, static_cast<int>(std::size(actions)))];
    action.run();
    ++action.done;
    app->ProcessReports();
  }
  interrupts.Stop();
  // Every click is answered once, at the latest when its owed abort has had all its tries.
  app->AdvanceBy(200);
  const auto answered = [&] {
    return std::ranges::all_of(abortClicks, [&](const auto& clicks) {
      std::map<std::string, int> messages = CountMessages(CardAt(clicks.first).Log);
      return messages[kAborting] + messages[kNothingToAbort] == clicks.second;
    });
  };
  EXPECT_TRUE(app->RunUntil(answered, kGenerous));
  ASSERT_TRUE(EndEveryWorker());
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - began;

  std::uint64_t raised = 0;
  std::uint64_t taken = 0;
  std::uint64_t counted = 0;
  std::map<std::string, int> all;
  for (int card = 0; card < CardCount(); ++card) {
    SCOPED_TRACE(card);
    std::map<std::string, int> messages = CountMessages(CardAt(card).Log);
    EXPECT_EQ(messages[kAborted] + messages[kRefused] + messages[kDriverError],
              messages[kGenericStart] + messages[kCOSStart]);
    EXPECT_EQ(messages[kDriverError], 0);
    // Every abort that said so ended a worker, whose "IRQ request aborted." follows; one abort
    // ends every worker of the card running at the time.
    EXPECT_EQ(UnansweredAborts(CardAt(card).Log), 0);
    // Each interrupt a wait took is counted once; a generic wait also counts the input changes
    // and watchdog time-outs it took.
    const InterruptStorm::Counts& storm =
        interrupts.CountsPerCard()[static_cast<std::size_t>(card)];
    const std::uint32_t irqs = CardAt(card).IRQCount;
    EXPECT_GE(irqs, storm.interruptsTaken);
    EXPECT_LE(irqs, storm.interruptsTaken + storm.inputsTaken +
                        static_cast<std::uint64_t>(messages[kTimedOut]));
    raised += storm.raised;
    taken += storm.interruptsTaken + storm.inputsTaken;
    counted += irqs;
    for (const auto& [message, count] : messages) all[message] += count;
  }
  EXPECT_EQ(form->LogMemo.Text(), CardAt(form->CardCombo.ItemIndex()).Log);

  std::printf("storm: %d rounds in %.1f s:", kRounds, took.count());
  for (const Action& action : actions) std::printf(" %d %s", action.done, action.name);
  std::printf(
      "\nstorm: %d starts; final messages: %d aborted, %d already pending, %d driver errors; "
      "%d watchdog time-outs\n"
      "storm: %llu interrupts and input changes raised, %llu taken by a wait, %llu of them counted "
      "as IRQs\n",
      all[kGenericStart] + all[kCOSStart], all[kAborted], all[kRefused], all[kDriverError],
      all[kTimedOut], static_cast<unsigned long long>(raised),
      static_cast<unsigned long long>(taken), static_cast<unsigned long long>(counted));
}

}  // namespace
}  // namespace storm
