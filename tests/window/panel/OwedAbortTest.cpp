// A person's clicks, through the system's input queue, on a watchdog card whose driver returns a
// wait 2 s after its interrupt: "Detect Generic IRQs", one interrupt, then within those 2 s
// "Abort IRQ Detect" and "Handle Watchdog IRQ", at once or a moment apart. The abort finds
// nothing pending and owes the worker, which is still in the driver, a few more tries; the
// handler armed after it stays armed, no abort reaches the driver after it, and the worker's
// next wait meets the handler.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "sim/CardSimControl.h"
#include "tests/support/CardBank.h"
#include "tests/support/Log.h"
#include "tests/support/Messages.h"
#include "tests/window/panel/PanelWindow.h"

namespace {

constexpr int kCard = 0;
constexpr std::int64_t kLateMs = 2000;

// The time between the abort's click and the handler's.
struct Gap {
  const char* name;
  std::chrono::milliseconds time;
};

void PrintTo(const Gap& gap, std::ostream* out) { *out << gap.name; }

class OwedAbortTest : public PanelWindowTest, public ::testing::WithParamInterface<Gap> {
 protected:
  void SetUp() override {
    ASSERT_EQ(cardsim::LoadScenarioText(Card(0x7B00, 0x300, "Late Watchdog",
                                             "wait_delay_ms = " + std::to_string(kLateMs))),
              "");
    form = std::make_unique<TMainForm>();
    form->Create();
    app.Show(*form);
  }

  // The late wait returns whatever the test saw, so its worker can end with the close.
  void TearDown() override {
    bankClock.AdvanceTo(kLateMs);
    PanelWindowTest::TearDown();
  }

  // Processes messages for this long.
  void Pump(std::chrono::milliseconds time) {
    app.RunUntil([] { return false; }, time);
  }
};

TEST_P(OwedAbortTest, AHandlerArmedAfterTheAbortOfALateWaitStaysArmed) {
  SetForegroundWindow(Window(*form));
  app.RunUntil([] { return true; });
  const std::string help = form->Cards[kCard].Log;
  cardsim_stop_trace();
  cardsim_start_trace();

  ASSERT_TRUE(SendClick(Window(form->GenIRQButton)));
  ASSERT_TRUE(app.RunUntil([] { return cardsim_has_pending(kCard) != 0; }));
  ASSERT_EQ(cardsim_raise_interrupt(kCard), 1);  // its wait returns kLateMs later
  ASSERT_TRUE(SendClick(Window(form->AbortButton)));
  Pump(GetParam().time);
  ASSERT_TRUE(SendClick(Window(form->WDGIRQButton)));
  ASSERT_TRUE(WaitForLog({kNothingToAbort, kWDGHandlerStarted}));
  Pump(std::chrono::milliseconds(300));  // well past every try of the abort
  bankClock.AdvanceTo(kLateMs);
  ASSERT_TRUE(WaitForLog({kRefused}));

  EXPECT_EQ(form->Cards[kCard].Log,
            help + LogText({kGenericStart, kNothingToAbort, kWDGHandlerStarted, kRefused}));
  EXPECT_EQ(form->GenIRQLabel.Text(), "1 IRQ(s) detected");
  CardsimCardState state{};
  ASSERT_EQ(cardsim_card_state(kCard, &state), 1);
  EXPECT_EQ(state.pending, kCardsimHandlerArmed);
  EXPECT_EQ(state.armedAction, 2u);

  std::vector<std::string> calls = cardsim::TakeTrace();
  std::erase_if(calls, [](const std::string& call) {
    return !call.starts_with("WaitForIRQ") && !call.starts_with("AbortRequest") &&
           !call.starts_with("WDGHandleIRQ");
  });
  const auto handler = std::ranges::find(calls, "WDGHandleIRQ(0, 2)");
  ASSERT_NE(handler, calls.end());
  const auto aborts = std::count(calls.begin(), handler, "AbortRequest(0)");
  EXPECT_GE(aborts, 2);
  EXPECT_LE(aborts, 5);
  std::vector<std::string> expected{"WaitForIRQ(0)"};
  expected.insert(expected.end(), static_cast<std::size_t>(aborts), "AbortRequest(0)");
  expected.insert(expected.end(), {"WDGHandleIRQ(0, 2)", "WaitForIRQ(0)"});
  EXPECT_EQ(calls, expected);
}

INSTANTIATE_TEST_SUITE_P(Clicks, OwedAbortTest,
                         ::testing::Values(Gap{"AtOnce", std::chrono::milliseconds(0)},
                                           Gap{"AMomentApart", std::chrono::milliseconds(300)}),
                         [](const ::testing::TestParamInfo<Gap>& info) { return info.param.name; });

}  // namespace
