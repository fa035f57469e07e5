// The watchdog timing test on the real window timer, through to the time-out; the simulated
// watchdog's clock moves only when the test moves it.

#include <string>

#include "tests/support/Messages.h"
#include "tests/window/panel/PanelWindow.h"

namespace {

using TimingTest = PanelWindowTest;

TEST_F(TimingTest, RunsThroughItsPetsToTheTimeOut) {
  Choose(kWatchdogCard);
  const std::string before = form->Cards[kWatchdogCard].Log;
  Click(form->GoWDGButton);
  // Four ticks a second apart, each at the same simulated moment: the watchdog keeps running.
  ASSERT_TRUE(
      app.RunUntil([&] { return LogView().ends_with(LogText({kWaitingForTimeOut})); }, kGenerous))
      << LogView();
  bankClock.AdvanceTo(2000);
  ASSERT_TRUE(WaitForLog({kTimedOut})) << LogView();

  EXPECT_EQ(form->Cards[kWatchdogCard].Log,
            before + LogText({kTimingStarted, Petting(1), Petting(2), Petting(3),
                              kWaitingForTimeOut, kTimedOut}));
  EXPECT_FALSE(form->WDGTime.Enabled());
}

}  // namespace
