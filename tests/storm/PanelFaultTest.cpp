// The panel facing a driver that fails: a wait failing with a given error, a completion that
// comes late, a card whose query failed.

#include <cstdint>
#include <map>
#include <ostream>
#include <string>

#include "tests/support/CardBank.h"
#include "tests/support/Log.h"
#include "tests/support/Messages.h"
#include "tests/support/PanelFixture.h"
#include "tests/support/Waits.h"

namespace storm {
namespace {

// The message is held by address, so its text is read only when a test runs, after the message
// constants have been initialized.
struct FailedWait {
  std::uint32_t error;
  const std::string* message;
};

// Lets a failing test name the error number instead of dumping the struct's bytes.
void PrintTo(const FailedWait& failed, std::ostream* out) { *out << failed.error; }

class FailedWaitTest : public PanelTest, public ::testing::WithParamInterface<FailedWait> {};

TEST_P(FailedWaitTest, TheErrorGivesItsOwnMessageOnceInItsOwnCardsLog) {
  // Card 1's second wait fails; cards 0 and 2 keep waiting.
  Open(Card(0x1234, 0x280, "Generic") +
       Card(0x1234, 0x2A0, "Failing",
            "fail_wait_nth = 2\nfail_wait_error = " + std::to_string(GetParam().error)) +
       Card(0x7A10, 0x2C0, "COS"));
  for (int card = 0; card < 3; ++card) {
    Select(card);
    (card == 2 ? form->COSIRQButton : form->GenIRQButton).UserClick();
    // The wait must be pending before the interrupt is raised below, or there would be nothing to
    // take it.
    ASSERT_TRUE(WaitUntilPending(card));
  }
  // Completes card 1's first wait, so its count becomes 1. The worker then waits again, and that
  // second wait is the one set to fail.
  ASSERT_EQ(cardsim_raise_interrupt(1), 1);
  ASSERT_TRUE(app->RunUntil([&] { return LogEndsWith(1, {*GetParam().message}); }, kGenerous));
  // One more pass gives a stray second report the chance to show up in the checks below.
  app->ProcessReports();

  EXPECT_EQ(CardAt(1).IRQCount, 1u);
  EXPECT_TRUE(LogEndsWith(1, {kGenericStart, *GetParam().message}));
  std::map<std::string, int> messages = CountMessages(CardAt(1).Log);
  // The sum covers all three final messages, so a wrong one beside the right one fails too; a
  // message missing from the map counts as 0.
  EXPECT_EQ(messages[kAborted] + messages[kRefused] + messages[kDriverError], 1);
  for (const int card : {0, 2}) {
    EXPECT_EQ(cardsim_has_pending(card), 1) << card;
    EXPECT_TRUE(LogEndsWith(card, {card == 2 ? kCOSStart : kGenericStart})) << card;
  }

  // Only cards with a pending wait are aborted here, so card 1's log must stay as it was.
  ASSERT_TRUE(EndEveryWorker());
  for (const int card : {0, 2}) EXPECT_TRUE(LogEndsWith(card, {kAborting, kAborted})) << card;
  EXPECT_TRUE(LogEndsWith(1, {kGenericStart, *GetParam().message}));
}

INSTANTIATE_TEST_SUITE_P(Errors, FailedWaitTest,
                         ::testing::Values(FailedWait{995, &kAborted}, FailedWait{1, &kRefused},
                                           FailedWait{31, &kDriverError}),
                         [](const auto& info) {
                           // Gives names such as Error995, since a test name's suffix may hold
                           // only letters, digits and underscores.
                           return "Error" + std::to_string(info.param.error);
                         });

using PanelFaultTest = PanelTest;

TEST_F(PanelFaultTest, ALateCompletionArrivesWithTheClockAndAnAbortMeanwhileEndsTheWorkerAfterIt) {
  Open(Card(0x1234, 0x280, "Late", "wait_delay_ms = 50"));
  form->GenIRQButton.UserClick();
  ASSERT_TRUE(WaitUntilPending(0));
  ASSERT_EQ(cardsim_raise_interrupt(0), 1);
  // Nothing is pending in the driver any more, but the card's worker is still running.
  form->AbortButton.UserClick();
  // The delay is 50 ms on the manual clock: at 49 the interrupt is still uncounted, and the next
  // millisecond delivers it.
  app->AdvanceBy(49);
  EXPECT_EQ(CardAt(0).IRQCount, 0u);
  app->AdvanceBy(1);
  ASSERT_TRUE(app->RunUntil([&] { return LogEndsWith(0, {kAborted}); }, kGenerous));
  EXPECT_EQ(form->GenIRQLabel.Text(), "1 IRQ(s) detected");
  // Comparing from the first start message skips whatever the log held before it and still shows
  // that nothing else was written since.
  EXPECT_EQ(CardAt(0).Log.substr(CardAt(0).Log.find(kGenericStart)),
            LogText({kGenericStart, kAborting, kAborted}));
  EXPECT_EQ(cardsim_has_pending(0), 0);

  // With the worker gone, an abort finds nothing.
  ASSERT_TRUE(ui::Thread::WaitForAll(kGenerous));
  // The wait above matters because the final message in the log does not by itself show that the
  // thread has ended.
  form->AbortButton.UserClick();
  EXPECT_TRUE(LogEndsWith(0, {kAborting, kAborted, kNothingToAbort}));
}

TEST_F(PanelFaultTest, ACardWhoseQueryFailedIsWaitedOnAsAGenericCard) {
  // A change-of-state card to the driver; the panel knows nothing of it but its index.
  Open(Card(0x1234, 0x280, "Generic") + Card(0x7A20, 0x2A0, "Failing", "query_fails = true"));
  ASSERT_EQ(form->CardCombo.Count(), 2);
  EXPECT_EQ(form->CardCombo.Item(1), "Error getting data: [000]");
  Select(1);
  EXPECT_FALSE(form->COSGroup.Visible());
  form->GenIRQButton.UserClick();
  ASSERT_TRUE(WaitUntilPending(1));
  // Two groups of three bytes each, the size the driver expects for this card although the panel
  // does not know its groups.
  const std::uint8_t inputs[6] = {1, 2, 3, 4, 5, 6};
  ASSERT_EQ(cardsim_set_inputs(1, inputs, sizeof inputs), 1);
  ASSERT_TRUE(app->RunUntil([&] { return CardAt(1).IRQCount == 1; }, kGenerous));
  EXPECT_EQ(form->GenIRQLabel.Text(), "1 IRQ(s) detected");
  // The generic wait counts the input change as an IRQ but stores no data from it.
  EXPECT_TRUE(CardAt(1).COSData.empty());

  ASSERT_TRUE(EndEveryWorker());
  EXPECT_EQ(CardAt(1).Log, LogText({kGenericStart, kAborting, kAborted}));
  // Card 1 is still the selected one, because card 0 never had a wait that would make
  // EndEveryWorker select it.
  EXPECT_EQ(form->LogMemo.Text(), CardAt(1).Log);
}

}  // namespace
}  // namespace storm
