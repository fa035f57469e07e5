// The watchdog timing test on the real window timer, through to the time-out; the simulated
// watchdog's clock moves only when the test moves it.

#include <string>

#include "sim/CardSimControl.h"
#include "tests/window/panel/PanelWindow.h"

namespace {

using TimingTest = PanelWindowTest;

TEST_F(TimingTest, RunsThroughItsPetsToTheTimeOut) {
  Choose(kWatchdogCard);
  const std::string before = form->Cards[kWatchdogCard].Log;
  Click(form->GoWDGButton);
  // Four ticks a second apart, each at the same simulated moment: the watchdog keeps running.
  ASSERT_TRUE(app.RunUntil([&] { return LogView().ends_with("Waiting for timeout...\r\n\r\n"); },
                           std::chrono::seconds(30)))
      << LogView();
  cardsim_advance_clock_to(cardsim_now_ms() + 2000);
  ASSERT_TRUE(WaitForLog("Watchdog timed out.")) << LogView();

  EXPECT_EQ(form->Cards[kWatchdogCard].Log, before +
                                                "Watchdog timing started...\r\n\r\n"
                                                "Petting watchdog, pet 1 of 3...\r\n\r\n"
                                                "Petting watchdog, pet 2 of 3...\r\n\r\n"
                                                "Petting watchdog, pet 3 of 3...\r\n\r\n"
                                                "Waiting for timeout...\r\n\r\n"
                                                "Watchdog timed out.\r\n\r\n");
  EXPECT_FALSE(form->WDGTime.Enabled());
}

}  // namespace
