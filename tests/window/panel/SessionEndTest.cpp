// The end of a Windows session (log-off, shut-down) closes the window as the close box does:
// once the session really ends, and not when the end is only asked about or called off.

#include <algorithm>
#include <string>
#include <vector>

#include "sim/CardSimControl.h"
#include "tests/window/panel/PanelWindow.h"

namespace {

class SessionEndTest : public PanelWindowTest {
 protected:
  // A wait pending on every card.
  void SetUp() override {
    PanelWindowTest::SetUp();
    for (int card = 0; card < static_cast<int>(form->Cards.size()); ++card) {
      Choose(card);
      Click(form->GenIRQButton);
      ASSERT_EQ(cardsim_wait_until_pending(card, 10000), 1);
    }
    cardsim_start_trace();
  }

  void TearDown() override {
    cardsim_stop_trace();
    PanelWindowTest::TearDown();
  }

  // The system sends these to every top-level window, and waits for the answer.
  LRESULT Send(UINT message, WPARAM wParam) {
    return SendMessageW(Window(*form), message, wParam, ENDSESSION_LOGOFF);
  }

  static std::vector<std::string> Aborts() {
    std::vector<std::string> aborts = cardsim::TakeTrace();
    std::erase_if(aborts,
                  [](const std::string& call) { return !call.starts_with("AbortRequest"); });
    return aborts;
  }

  bool EveryCardPending() const {
    for (int card = 0; card < static_cast<int>(form->Cards.size()); ++card) {
      if (cardsim_has_pending(card) != 1) return false;
    }
    return true;
  }
};

TEST_F(SessionEndTest, TheEndAbortsEveryCardOnceAndClosesTheWindow) {
  HWND window = Window(*form);
  EXPECT_EQ(Send(WM_QUERYENDSESSION, 0), TRUE);
  EXPECT_TRUE(Aborts().empty());
  EXPECT_TRUE(EveryCardPending());

  Send(WM_ENDSESSION, TRUE);
  EXPECT_EQ(Aborts(), (std::vector<std::string>{"AbortRequest(0)", "AbortRequest(1)",
                                                "AbortRequest(2)", "AbortRequest(3)"}));
  EXPECT_TRUE(form->Closed());
  EXPECT_FALSE(IsWindow(window));
}

TEST_F(SessionEndTest, AnEndCalledOffLeavesTheWindowAndItsWaits) {
  EXPECT_EQ(Send(WM_QUERYENDSESSION, 0), TRUE);
  Send(WM_ENDSESSION, FALSE);
  EXPECT_TRUE(Aborts().empty());
  EXPECT_TRUE(EveryCardPending());
  EXPECT_FALSE(form->Closed());
  EXPECT_TRUE(IsWindowVisible(Window(*form)));
}

}  // namespace
