#include "IrqPanel/IRQThreadUnit.h"
#include "tests/support/CardBank.h"
#include "tests/support/Messages.h"
#include "tests/support/PanelFixture.h"

namespace {

class IRQWorkerTest : public PanelTest {
 protected:
  void SetUp() override { Open(kMixedBank); }

  // Raises an interrupt once a worker waits on the card, and runs hand-offs until it counted.
  bool CountOne(int card) {
    // Gives false at the first step that fails: no wait pending, the interrupt not taken, or the
    // count not reaching its target. With 2 counted so far, the target is 3.
    const std::uint32_t expected = form->Cards[static_cast<std::size_t>(card)].IRQCount + 1;
    return WaitUntilPending(card) && cardsim_raise_interrupt(card) == 1 && app->RunUntil([&] {
      return form->Cards[static_cast<std::size_t>(card)].IRQCount == expected;
    });
  }
};

TEST_F(IRQWorkerTest, CountsInterruptsAndEndsWhenAborted) {
  Select(0);
  form->GenIRQButton.UserClick();
  EXPECT_TRUE(LogEndsWith(0, {kGenericStart}));
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(CountOne(0));
  EXPECT_EQ(form->GenIRQLabel.Text(), "3 IRQ(s) detected");

  // The third count can show before the worker is back in the driver, and an abort at that moment
  // would find no wait to end.
  ASSERT_TRUE(WaitUntilPending(0));
  form->AbortButton.UserClick();
  ASSERT_TRUE(WaitForLog(0, {kAborted}));
  EXPECT_TRUE(LogEndsWith(0, {kGenericStart, kAborting, kAborted}));
  EXPECT_EQ(form->LogMemo.Text(), LogOf(0));
}

TEST_F(IRQWorkerTest, ChangeOfStateBytesReachTheCardAndItsPort) {
  Select(2);
  form->COSIRQButton.UserClick();
  EXPECT_TRUE(LogEndsWith(2, {kCOSStart}));
  ASSERT_TRUE(WaitUntilPending(2));
  EXPECT_EQ(Calls("COSWaitForIRQ"), std::vector<std::string>{"COSWaitForIRQ(2, 2)"});

  const std::uint8_t inputs[] = {0x12, 0x34, 0x56, 0xAB, 0xCD, 0xEF};
  ASSERT_EQ(cardsim_set_inputs(2, inputs, sizeof inputs), 1);
  // Each group of three bytes is shown after two spaces, so the six inputs make two blocks.
  ASSERT_TRUE(app->RunUntil([&] { return form->COSDataLabel.Text() == "  12 34 56  AB CD EF"; }));
  EXPECT_EQ(form->Cards[2].COSData, (TCOSData{{0x12, 0x34, 0x56}, {0xAB, 0xCD, 0xEF}}));
  // The port is the card's base 0x2C0 plus 0xB, written once for the one change.
  EXPECT_EQ(Calls("OutPortB"), std::vector<std::string>{"OutPortB(0x2CB, 0x00)"});
  // The worker waits again with the same groups.
  ASSERT_TRUE(WaitUntilPending(2));
}

TEST_F(IRQWorkerTest, InterruptsOnAnUnselectedCardShowWhenItIsSelected) {
  Select(1);
  form->GenIRQButton.UserClick();
  Select(0);
  ASSERT_TRUE(CountOne(1));
  ASSERT_TRUE(CountOne(1));
  EXPECT_EQ(form->GenIRQLabel.Text(), "");
  Select(1);
  EXPECT_EQ(form->GenIRQLabel.Text(), "2 IRQ(s) detected");
  ASSERT_TRUE(WaitUntilPending(1));  // back in the driver, where the close can abort it
}

TEST_F(IRQWorkerTest, ASecondStartOnACardEndsAtOnceAndTheFirstKeepsCounting) {
  Select(0);
  form->GenIRQButton.UserClick();
  // The first worker must hold the card's wait before the second click, or either of the two could
  // be the one refused.
  ASSERT_TRUE(WaitUntilPending(0));
  form->GenIRQButton.UserClick();
  ASSERT_TRUE(WaitForLog(0, {kRefused}));
  EXPECT_TRUE(LogEndsWith(0, {kGenericStart, kGenericStart, kRefused}));
  ASSERT_TRUE(CountOne(0));
  ASSERT_TRUE(WaitUntilPending(0));
}

TEST_F(IRQWorkerTest, AbortWithNothingPendingSaysSo) {
  Select(3);
  form->AbortButton.UserClick();
  EXPECT_TRUE(LogEndsWith(3, {kNothingToAbort}));
  app->ProcessReports();
  EXPECT_TRUE(LogEndsWith(3, {kNothingToAbort}));
}

TEST_F(IRQWorkerTest, AnyOtherDriverErrorEndsTheWorker) {
  // A change-of-state wait with a group count the card does not have fails in the driver.
  // A worker the card's workers do not know, as the form's own have not started it.
  auto* worker = new TIRQThread(form->WorkerReports(), std::make_shared<TCardWorkers>(0));
  worker->CardNum = 1;
  worker->COSGroups = 3;
  worker->Start();
  EXPECT_TRUE(WaitForLog(1, {kDriverError}));
}

TEST_F(IRQWorkerTest, ClosingAbortsEveryCardOnceAndDropsLateReports) {
  for (int card = 0; card < 3; ++card) {
    Select(card);
    form->GenIRQButton.UserClick();
    ASSERT_TRUE(WaitUntilPending(card));
  }
  // Card 0's worker is in the middle of a hand-off when the window closes.
  ASSERT_EQ(cardsim_raise_interrupt(0), 1);
  Select(3);
  // Card 3 has no worker but a running timing test, so the close also meets an active timer.
  form->GoWDGButton.UserClick();
  std::vector<std::string> logs;
  for (const TCardData& card : form->Cards) logs.push_back(card.Log);
  Calls();

  ASSERT_TRUE(form->UserClose());
  EXPECT_EQ(Calls("AbortRequest"),
            (std::vector<std::string>{"AbortRequest(0)", "AbortRequest(1)", "AbortRequest(2)",
                                      "AbortRequest(3)"}));
  // Once the workers have ended they can queue nothing more, so the ProcessReports that follows
  // meets every late report.
  EXPECT_TRUE(ui::Thread::WaitForAll(std::chrono::seconds(10)));
  app->ProcessReports();
  for (std::size_t card = 0; card < logs.size(); ++card)
    EXPECT_EQ(form->Cards[card].Log, logs[card]);
  EXPECT_EQ(form->Cards[0].IRQCount, 0u);
  EXPECT_EQ(Calls("WDGStop"), std::vector<std::string>{});
}

}  // namespace
