// Workers' reports reach the window through the real hand-off: an event wakes the window's
// thread, which runs each report while its worker waits.

#include <string>

#include "sim/CardSimControl.h"
#include "tests/support/Messages.h"
#include "tests/window/panel/PanelWindow.h"

namespace {

using WorkerTest = PanelWindowTest;

TEST_F(WorkerTest, InterruptsAreCountedInTheWindowUntilAborted) {
  HWND label = Window(form->GenIRQLabel);
  Click(form->GenIRQButton);
  for (int count = 1; count <= 3; ++count) {
    ASSERT_TRUE(WaitUntilPending(kGenericCard));
    ASSERT_EQ(cardsim_raise_interrupt(kGenericCard), 1);
    const std::string shown = std::to_string(count) + " IRQ(s) detected";
    ASSERT_TRUE(app.RunUntil([&] { return TextOf(label) == shown; })) << TextOf(label);
  }
  ASSERT_TRUE(WaitUntilPending(kGenericCard));
  Click(form->AbortButton);
  EXPECT_TRUE(WaitForLog({kAborting, kAborted})) << LogView();
  EXPECT_EQ(form->Cards[kGenericCard].IRQCount, 3u);
}

}  // namespace
