// The simulated TALWDM.dll and KEVRA32.dll as a program binds to them: through the import
// libraries made from the .def files, by plain names, __stdcall. A wrong calling convention or
// a decorated name fails here, not in the panel. Runs on the real clock, so cardsim.dll's
// scheduler thread runs too.

#include <cstdint>
#include <string>
#include <vector>

#include "driver/KEVRA32.h"
#include "driver/TALWDM.h"
#include "sim/CardSimControl.h"
#include "tests/support/BlockingCall.h"
#include "tests/support/CardBank.h"
#include "tests/support/Query.h"
#include "tests/support/Waits.h"

namespace {

class DriverBindingTest : public ::testing::Test {
 protected:
  // A text other than the empty one is the load's error and ends the test before its body runs.
  // Loading anew for each test also undoes what an earlier one left behind, such as the bank
  // without a port driver.
  void SetUp() override { ASSERT_EQ(cardsim::LoadScenarioText(kMixedBank), ""); }
  void TearDown() override { cardsim_stop_trace(); }
};

TEST_F(DriverBindingTest, CardsAreFoundAndQueried) {
  ASSERT_EQ(GetNumCards(), 4U);
  const CardInfo info = QueryCardInfoOf(kWatchdogCard);
  ASSERT_TRUE(info.answered);
  EXPECT_EQ(info.deviceId, 0x7B00U);
  EXPECT_EQ(info.base, 0x300U);
  // Eight letters and the terminating null.
  EXPECT_EQ(info.nameSize, 9U);
  EXPECT_EQ(info.name, "Watchdog");

  // Cleared first, so the 20 below can only come from the failed query. The bank's four cards are
  // 0 to 3, which makes 4 the first index past the end.
  SetLastError(0);
  EXPECT_FALSE(QueryCardInfoOf(4).answered);
  EXPECT_EQ(GetLastError(), 20U);
}

TEST_F(DriverBindingTest, DoublesGoInAndComeBack) {
  cardsim_start_trace();
  // The returned value shows only the way back. That both doubles arrived intact, 2.08333
  // included, shows in the trace below, where 2000.0 is written as 2000.
  EXPECT_EQ(WDGSetTimeout(kWatchdogCard, 2000.0, 2.08333), 2000.0);
  EXPECT_EQ(WDGSetResetDuration(kWatchdogCard, 1.0, 2.08333), 1.0);
  EXPECT_EQ(WDGReadTemp(kWatchdogCard), 36.5);
  EXPECT_EQ(WDGReadStatus(kWatchdogCard), 0x1A3U);
  EXPECT_EQ(cardsim::TakeTrace(), (std::vector<std::string>{"WDGSetTimeout(3, 2000, 2.08333)",
                                                            "WDGSetResetDuration(3, 1, 2.08333)",
                                                            "WDGReadTemp(3)", "WDGReadStatus(3)"}));
}

TEST_F(DriverBindingTest, AWaitEndsWithAnInterruptFromAnotherThread) {
  BlockingCall wait = StartWait(kWatchdogCard);
  // The wait blocks on a thread of its own. Raising the interrupt only once the bank holds the
  // request makes sure it meets a wait already under way.
  ASSERT_TRUE(WaitUntilPending(kWatchdogCard));
  EXPECT_EQ(cardsim_raise_interrupt(kWatchdogCard), 1);
  EXPECT_EQ(wait.Get().value, 1U);
}

TEST_F(DriverBindingTest, AnAbortedWaitLeaves995OnItsThread) {
  BlockingCall wait = StartWait(kCOSTwoCard);
  ASSERT_TRUE(WaitUntilPending(kCOSTwoCard));
  EXPECT_EQ(AbortRequest(kCOSTwoCard), 1U);
  const CallResult result = wait.Get();
  EXPECT_EQ(result.value, 0U);
  // Windows keeps the last error per thread, so GetLastError here would read this thread's value;
  // the result carries the one from the thread that waited.
  EXPECT_EQ(result.lastError, 995U);
}

TEST_F(DriverBindingTest, AChangeOfStateWaitFillsTheCallersBuffer) {
  std::uint8_t data[6] = {};
  // The call writes to `data` from another thread, so the buffer is declared before the wait and
  // read only after Get has returned.
  BlockingCall wait(kCOSTwoCard, [&] { return COSWaitForIRQ(kCOSTwoCard, 2, data); });
  ASSERT_TRUE(WaitUntilPending(kCOSTwoCard));
  const std::uint8_t inputs[] = {0x12, 0x34, 0x56, 0xAB, 0xCD, 0xEF};
  EXPECT_EQ(cardsim_set_inputs(kCOSTwoCard, inputs, sizeof inputs), 1);
  EXPECT_EQ(wait.Get().value, 1U);
  EXPECT_EQ(std::vector<std::uint8_t>(data, data + 6),
            std::vector<std::uint8_t>(inputs, inputs + 6));
}

TEST_F(DriverBindingTest, TheWatchdogTimesOutOnTheRealClock) {
  BlockingCall wait = StartWait(kWatchdogCard);
  ASSERT_TRUE(WaitUntilPending(kWatchdogCard));
  // Started only once the wait is pending. No interrupt is raised by hand and nothing pets the
  // card, so the timeout alone can end the wait.
  WDGSetTimeout(kWatchdogCard, 50.0, 2.08333);
  WDGStart(kWatchdogCard);
  EXPECT_EQ(wait.Get().value, 1U);
  EXPECT_EQ(InPortB(0x300 + 4) & 1, 0);
}

TEST_F(DriverBindingTest, PortsReadBackWhatWasWritten) {
  OutPortB(0x2CB, 0x5A);
  EXPECT_EQ(InPortB(0x2CB), 0x5A);
  ASSERT_EQ(cardsim::LoadScenarioText("port_driver_missing = true"), "");
  // Wider than a byte, so it can't be mistaken for a value read from a port, which is at most
  // 0xFF.
  EXPECT_EQ(InPortB(0x61), 0xAA55);
}

}  // namespace
