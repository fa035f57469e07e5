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
#include "tests/unit/sim/BlockingCall.h"

namespace {

constexpr const char* kBank = R"(
[[card]]
device_id = 0x7A20
base = 0x2C0
name = "COS Card"

[[card]]
device_id = 0x7B00
base = 0x300
name = "Watchdog Card"
temperature = 36.5
status = 0x05
)";

class DriverBindingTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(cardsim::LoadScenarioText(kBank), ""); }
  void TearDown() override { cardsim_stop_trace(); }
};

TEST_F(DriverBindingTest, CardsAreFoundAndQueried) {
  ASSERT_EQ(GetNumCards(), 2U);
  std::uint32_t deviceId = 0;
  std::uint32_t base = 0;
  std::uint32_t nameSize = 64;
  char name[64] = {};
  ASSERT_EQ(QueryCardInfo(1, &deviceId, &base, &nameSize, name), 1U);
  EXPECT_EQ(deviceId, 0x7B00U);
  EXPECT_EQ(base, 0x300U);
  EXPECT_EQ(nameSize, 14U);
  EXPECT_EQ(std::string(name), "Watchdog Card");

  SetLastError(0);
  EXPECT_EQ(QueryCardInfo(2, &deviceId, &base, &nameSize, name), 0U);
  EXPECT_EQ(GetLastError(), 20U);
}

TEST_F(DriverBindingTest, DoublesGoInAndComeBack) {
  cardsim_start_trace();
  EXPECT_EQ(WDGSetTimeout(1, 2000.0, 2.08333), 2000.0);
  EXPECT_EQ(WDGSetResetDuration(1, 1.0, 2.08333), 1.0);
  EXPECT_EQ(WDGReadTemp(1), 36.5);
  EXPECT_EQ(WDGReadStatus(1), 0x05U);
  EXPECT_EQ(cardsim::TakeTrace(), (std::vector<std::string>{"WDGSetTimeout(1, 2000, 2.08333)",
                                                            "WDGSetResetDuration(1, 1, 2.08333)",
                                                            "WDGReadTemp(1)", "WDGReadStatus(1)"}));
}

TEST_F(DriverBindingTest, AWaitEndsWithAnInterruptFromAnotherThread) {
  BlockingCall wait = StartWait(1);
  ASSERT_EQ(cardsim_wait_until_pending(1, kGenerousMs), 1);
  EXPECT_EQ(cardsim_raise_interrupt(1), 1);
  EXPECT_EQ(wait.Get().value, 1U);
}

TEST_F(DriverBindingTest, AnAbortedWaitLeaves995OnItsThread) {
  BlockingCall wait = StartWait(0);
  ASSERT_EQ(cardsim_wait_until_pending(0, kGenerousMs), 1);
  EXPECT_EQ(AbortRequest(0), 1U);
  const CallResult result = wait.Get();
  EXPECT_EQ(result.value, 0U);
  EXPECT_EQ(result.lastError, 995U);
}

TEST_F(DriverBindingTest, AChangeOfStateWaitFillsTheCallersBuffer) {
  std::uint8_t data[6] = {};
  BlockingCall wait(0, [&] { return COSWaitForIRQ(0, 2, data); });
  ASSERT_EQ(cardsim_wait_until_pending(0, kGenerousMs), 1);
  const std::uint8_t inputs[] = {0x12, 0x34, 0x56, 0xAB, 0xCD, 0xEF};
  EXPECT_EQ(cardsim_set_inputs(0, inputs, sizeof inputs), 1);
  EXPECT_EQ(wait.Get().value, 1U);
  EXPECT_EQ(std::vector<std::uint8_t>(data, data + 6),
            std::vector<std::uint8_t>(inputs, inputs + 6));
}

TEST_F(DriverBindingTest, TheWatchdogTimesOutOnTheRealClock) {
  BlockingCall wait = StartWait(1);
  ASSERT_EQ(cardsim_wait_until_pending(1, kGenerousMs), 1);
  WDGSetTimeout(1, 50.0, 2.08333);
  WDGStart(1);
  EXPECT_EQ(wait.Get().value, 1U);
  EXPECT_EQ(InPortB(0x300 + 4) & 1, 0);
}

TEST_F(DriverBindingTest, PortsReadBackWhatWasWritten) {
  OutPortB(0x2CB, 0x5A);
  EXPECT_EQ(InPortB(0x2CB), 0x5A);
  ASSERT_EQ(cardsim::LoadScenarioText("port_driver_missing = true"), "");
  EXPECT_EQ(InPortB(0x61), 0xAA55);
}

}  // namespace
