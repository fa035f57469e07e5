// Cards flooded with interrupts: every wait is met at once, so a worker is nearly always between
// two waits, with nothing pending in the driver.

#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/CardBank.h"
#include "tests/support/Log.h"
#include "tests/support/Messages.h"
#include "tests/support/PanelFixture.h"

namespace {

const std::string kFloodBank = Card(0x1234, 0x280, "Generic Flood", "irq_storm = true") +
                               Card(0x7A10, 0x2A0, "COS Flood", "irq_storm = true") +
                               Card(0x1234, 0x2C0, "Quiet");

class FloodTest : public PanelTest {
 protected:
  void SetUp() override { Open(kFloodBank); }

  // Starts the card's worker and runs the loop until it has reported many times.
  void StartFlooding(int card, bool changeOfState) {
    Select(card);
    (changeOfState ? form->COSIRQButton : form->GenIRQButton).UserClick();
    const TCardData& record = form->Cards.at(static_cast<std::size_t>(card));
    ASSERT_TRUE(app->RunUntil(
        [&] { return changeOfState ? record.COSData != TCOSData(1) : record.IRQCount >= 100; }));
  }
};

TEST_F(FloodTest, OneAbortClickEndsAFloodingWorkerWithOneFinalMessage) {
  for (const bool changeOfState : {false, true}) {
    SCOPED_TRACE(changeOfState);
    const int card = changeOfState ? 1 : 0;
    StartFlooding(card, changeOfState);
    // The click comes as input from elsewhere, taken by the loop before its next batch.
    std::jthread([&] { app->Post([&] { form->AbortButton.UserClick(); }); }).join();
    ASSERT_TRUE(app->RunUntil([] { return ui::Thread::WaitForAll(std::chrono::milliseconds(0)); }));

    const std::map<std::string, int> messages = CountMessages(LogOf(card));
    EXPECT_EQ(messages.count(kNothingToAbort), 0u);
    EXPECT_EQ(messages.at(kAborting), 1);
    EXPECT_EQ(messages.at(kAborted), 1);
    EXPECT_TRUE(LogEndsWith(card, {kAborted}));
    EXPECT_EQ(cardsim_has_pending(card), 0);

    // Nothing left to stop: the next click says so.
    form->AbortButton.UserClick();
    EXPECT_TRUE(LogEndsWith(card, {kNothingToAbort}));
  }
}

TEST_F(FloodTest, AWorkerStartedAfterAnAbortKeepsWaiting) {
  StartFlooding(0, false);
  form->AbortButton.UserClick();
  form->GenIRQButton.UserClick();
  ASSERT_TRUE(WaitForLog(0, {kAborted}));
  const std::uint32_t counted = form->Cards[0].IRQCount;
  ASSERT_TRUE(app->RunUntil([&] { return form->Cards[0].IRQCount > counted + 100; }));
  EXPECT_EQ(CountMessages(LogOf(0)).at(kAborted), 1);
}

TEST_F(FloodTest, TheCloseAbortsEveryCardOnceAndNoWorkerIsLeftWaiting) {
  StartFlooding(0, false);
  StartFlooding(1, true);
  Select(2);
  form->GenIRQButton.UserClick();
  ASSERT_TRUE(WaitUntilPending(2));
  Calls();

  ASSERT_TRUE(form->UserClose());
  form.reset();
  ASSERT_TRUE(ui::Thread::WaitForAll(kGenerous));

  EXPECT_EQ(Calls("AbortRequest"),
            (std::vector<std::string>{"AbortRequest(0)", "AbortRequest(1)", "AbortRequest(2)"}));
  for (int card = 0; card < 3; ++card) EXPECT_EQ(cardsim_has_pending(card), 0) << card;
}

}  // namespace
