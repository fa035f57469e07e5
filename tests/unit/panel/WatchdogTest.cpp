/*
 * Drives the watchdog controls of the panel and compares the card's log, the labels and the traced
 * driver calls with what each click should cause. The form's timers and the simulated cards share
 * one manual clock, so AdvanceBy moves both and a time-out falls on an exact millisecond. Log
 * checks take a mark, the log's length before the action, and read the messages after it. Trace
 * checks often call Calls() first to discard earlier calls, because each look empties the trace.
 */
#include "driver/TALWDM.h"
#include "tests/support/CardBank.h"
#include "tests/support/Log.h"
#include "tests/support/Messages.h"
#include "tests/support/PanelFixture.h"

namespace {

// The second watchdog is appended after the bank's four cards, 0 to 3.
constexpr int kSecondWatchdog = 4;

class WatchdogTest : public PanelTest {
 protected:
  // The extra settings go in front of the bank because a TOML key belongs to the table header
  // above it: placed after a [[card]], it would become a setting of that card and not of the whole
  // bank.
  void OpenWith(std::string_view extraBankSettings = {}) {
    Open(std::string(extraBankSettings) + kMixedBank + Card(0x7B11, 0x320, "Second watchdog"));
    Select(kWatchdogCard);
  }

  // The log messages added after `mark` characters of the card's log.
  std::vector<std::string> MessagesSince(int card, std::size_t mark) const {
    // The mark must be a length this same log had earlier; substr throws when it lies beyond the
    // end.
    return MessagesIn(std::string_view(LogOf(card)).substr(mark));
  }
};

TEST_F(WatchdogTest, ActionCodeComesFromTheRadioButtonsAndTheCheckBox) {
  OpenWith();
  EXPECT_TRUE(form->SoftRestartRadio.Checked());
  struct Case {
    // A pointer to member lets the table name a button without a form; it is applied to the
    // current form in the loop.
    ui::RadioButton TMainForm::*radio;
    bool disable;
    int code;
  };
  // The radio button gives an even code and the check box adds 1: MostlySoftRestartRadio gives 4,
  // or 5 when disabling.
  const Case cases[] = {
      {&TMainForm::SoftRestartRadio, false, 2},       {&TMainForm::SoftRestartRadio, true, 3},
      {&TMainForm::MostlySoftRestartRadio, false, 4}, {&TMainForm::MostlySoftRestartRadio, true, 5},
      {&TMainForm::NoRestartRadio, false, 0},         {&TMainForm::NoRestartRadio, true, 1},
  };
  for (const Case& c : cases) {
    ((*form).*c.radio).UserClick();
    // A click toggles the box, and its state carries over from the case before, so it is clicked
    // only when it differs from what the case wants.
    if (form->DisableWDGCheck.Checked() != c.disable) form->DisableWDGCheck.UserClick();
    Calls();
    form->WDGIRQButton.UserClick();
    EXPECT_EQ(Calls("WDGHandleIRQ"),
              std::vector<std::string>{"WDGHandleIRQ(3, " + std::to_string(c.code) + ")"});
    EXPECT_TRUE(LogEndsWith(kWatchdogCard, {kWDGHandlerStarted}));
    form->AbortButton.UserClick();  // disarms it, so the next one is accepted
  }
}

TEST_F(WatchdogTest, StatusIsHexWithAtLeastTwoDigits) {
  // The first entry spells out std::pair so that the type of the list can be deduced from it. Two
  // digits are a minimum, not a width: 5 is padded to 05, while 0x1A3 keeps all three.
  for (const auto& [status, text] :
       {std::pair{5u, "05"}, {0x1A3u, "1A3"}, {0u, "00"}, {0xFFFFFFFFu, "FFFFFFFF"}}) {
    Open(Card(0x7B00, 0x300, "Watchdog", "status = " + std::to_string(status)));
    const std::string log = LogOf(0);
    form->StatusButton.UserClick();
    EXPECT_EQ(form->StatusLabel.Text(), text);
    // Reading the status changes the label only; the log stays as it was.
    EXPECT_EQ(LogOf(0), log);
  }
}

TEST_F(WatchdogTest, TemperatureUsesTheLocaleDecimalSeparator) {
  OpenWith();
  app->decimalSeparator = ',';
  const std::string log = LogOf(kWatchdogCard);
  form->TempButton.UserClick();
  EXPECT_EQ(form->TempLabel.Text(), "36,5");
  EXPECT_EQ(LogOf(kWatchdogCard), log);
}

TEST_F(WatchdogTest, RebootLogsToTheSelectedCard) {
  for (const bool succeeds : {true, false}) {
    OpenWith(succeeds ? "" : "reboot_succeeds = false\n");
    Select(0);
    // Comparing with the count before the click keeps the check independent of earlier requests.
    // The request is counted whether or not the reboot succeeds.
    const int requests = cardsim_reboot_requests();
    form->RebootButton.UserClick();
    EXPECT_EQ(cardsim_reboot_requests(), requests + 1);
    EXPECT_TRUE(LogEndsWith(0, {succeeds ? kRebooting : kRebootFailed}));
  }
}

TEST_F(WatchdogTest, TimingTestPetsThreeTimesThenWatchesForTheTimeOut) {
  OpenWith();
  const std::size_t mark = LogOf(kWatchdogCard).size();
  Calls();
  form->GoWDGButton.UserClick();
  EXPECT_EQ(Calls(),
            (std::vector<std::string>{"WDGSetTimeout(3, 2000, 2.08333)",
                                      "WDGSetResetDuration(3, 1, 2.08333)", "WDGStart(3)"}));

  // Pets at 1, 2 and 3 s; the fourth tick at 4 s starts waiting; the watchdog, last petted at
  // 3 s with a 2 s timeout, times out at 5 s, which the tenth 100 ms wait tick finds.
  struct Step {
    // Milliseconds on the application's clock, not since the step before, so the steps must be in
    // ascending order.
    std::int64_t at;
    std::vector<std::string> messages;
  };
  const Step steps[] = {
      {999, {kTimingStarted}},
      {1000, {kTimingStarted, Petting(1)}},
      {3000, {kTimingStarted, Petting(1), Petting(2), Petting(3)}},
      {4000, {kTimingStarted, Petting(1), Petting(2), Petting(3), kWaitingForTimeOut}},
      {4999, {kTimingStarted, Petting(1), Petting(2), Petting(3), kWaitingForTimeOut}},
      {5000, {kTimingStarted, Petting(1), Petting(2), Petting(3), kWaitingForTimeOut, kTimedOut}},
      {20000, {kTimingStarted, Petting(1), Petting(2), Petting(3), kWaitingForTimeOut, kTimedOut}},
  };
  for (const Step& step : steps) {
    app->AdvanceBy(step.at - app->NowMs());
    EXPECT_EQ(MessagesSince(kWatchdogCard, mark), step.messages) << "at " << step.at << " ms";
  }
  // The count goes one past the three pets, because the fourth tick, which starts the waiting, is
  // counted too.
  EXPECT_EQ(form->Cards[kWatchdogCard].PetCount, 4u);
  EXPECT_FALSE(form->WDGTime.Enabled());
  const std::vector<std::string> calls = Calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "WDGPet(3)"), 3);
  // The port is the card's base 0x300 plus 4. It is read once at each of the four one-second
  // ticks, then at each 100 ms tick from 4.1 s to 5 s.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "InPortB(0x304)"), 4 + 10);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "WDGStop(3)"), 0);
}

TEST_F(WatchdogTest, AWatchdogThatTimesOutWhilePettedStopsTheTest) {
  OpenWith();
  const std::size_t mark = LogOf(kWatchdogCard).size();
  form->GoWDGButton.UserClick();
  // The card runs faster than asked: it times out before the first pet.
  WDGSetTimeout(kWatchdogCard, 500, 1);
  WDGStart(kWatchdogCard);
  app->AdvanceBy(10000);
  EXPECT_EQ(MessagesSince(kWatchdogCard, mark),
            (std::vector<std::string>{kTimingStarted, kTimedOutEarly}));
  EXPECT_FALSE(form->WDGTime.Enabled());
  EXPECT_EQ(form->Cards[kWatchdogCard].PetCount, 0u);
}

TEST_F(WatchdogTest, AWatchdogThatNeverTimesOutIsWatchedUntilCancelled) {
  // Without the port driver the running flag always reads 1.
  OpenWith("port_driver_missing = true\n");
  const std::size_t mark = LogOf(kWatchdogCard).size();
  form->GoWDGButton.UserClick();
  // Four seconds bring the test just into its waiting phase; the next second then holds exactly
  // ten ticks of 100 ms.
  app->AdvanceBy(4000);
  Calls();
  app->AdvanceBy(1000);
  EXPECT_EQ(Calls("InPortB"), std::vector<std::string>(10, "InPortB(0x304)"));
  EXPECT_EQ(MessagesSince(kWatchdogCard, mark),
            (std::vector<std::string>{kTimingStarted, Petting(1), Petting(2), Petting(3),
                                      kWaitingForTimeOut}));

  form->CancelWDGButton.UserClick();
  EXPECT_EQ(Calls(), std::vector<std::string>{"WDGStop(3)"});
  // No port read in ten more seconds shows that the cancel stopped the timer, not just the card.
  app->AdvanceBy(10000);
  EXPECT_EQ(Calls("InPortB"), std::vector<std::string>{});
  EXPECT_TRUE(LogEndsWith(kWatchdogCard, {kWaitingForTimeOut, kTimingCancelled}));
}

TEST_F(WatchdogTest, TheTestStaysWithItsCardAndCancelActsOnTheSelectedOne) {
  OpenWith();
  const std::size_t mark = LogOf(kWatchdogCard).size();
  form->GoWDGButton.UserClick();
  Select(0);
  app->AdvanceBy(2000);
  EXPECT_EQ(MessagesSince(kWatchdogCard, mark),
            (std::vector<std::string>{kTimingStarted, Petting(1), Petting(2)}));
  EXPECT_EQ(form->LogMemo.Text(), LogOf(0));

  Calls();
  // The stop and the message go to card 0, the selected one, but the timer is shared: the test on
  // the watchdog's card ends as well, and its third pet never comes.
  form->CancelWDGButton.UserClick();
  EXPECT_EQ(Calls("WDGStop"), std::vector<std::string>{"WDGStop(0)"});
  EXPECT_TRUE(LogEndsWith(0, {kTimingCancelled}));
  app->AdvanceBy(5000);
  EXPECT_EQ(MessagesSince(kWatchdogCard, mark),
            (std::vector<std::string>{kTimingStarted, Petting(1), Petting(2)}));
}

TEST_F(WatchdogTest, ANewStartRestartsTheSequenceForTheNewCard) {
  OpenWith();
  const std::size_t firstMark = LogOf(kWatchdogCard).size();
  form->GoWDGButton.UserClick();
  app->AdvanceBy(4050);  // the first test is waiting now, ticking every 100 ms

  Select(kSecondWatchdog);
  const std::size_t secondMark = LogOf(kSecondWatchdog).size();
  Calls();
  form->GoWDGButton.UserClick();
  EXPECT_EQ(Calls("WDGStop"), std::vector<std::string>{});
  // A tick interval still at 100 ms, or a phase kept from the first test, would bring a pet before
  // the full second is over.
  app->AdvanceBy(999);
  EXPECT_EQ(MessagesSince(kSecondWatchdog, secondMark), std::vector<std::string>{kTimingStarted});
  app->AdvanceBy(1);
  EXPECT_EQ(MessagesSince(kSecondWatchdog, secondMark),
            (std::vector<std::string>{kTimingStarted, Petting(1)}));
  app->AdvanceBy(20000);
  EXPECT_TRUE(LogEndsWith(kSecondWatchdog, {kWaitingForTimeOut, kTimedOut}));
  // The abandoned test gets no message, though its watchdog, no longer petted, times out.
  EXPECT_EQ(MessagesSince(kWatchdogCard, firstMark),
            (std::vector<std::string>{kTimingStarted, Petting(1), Petting(2), Petting(3),
                                      kWaitingForTimeOut}));
}

}  // namespace
