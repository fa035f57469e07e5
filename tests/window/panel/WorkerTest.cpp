// Workers' reports reach the window through the real hand-off: an event wakes the window's
// thread, which runs each report while its worker waits.

#include <string>

#include "sim/CardSimControl.h"
#include "tests/support/Messages.h"
#include "tests/window/panel/PanelWindow.h"
#include "ui/win32/Session.h"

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

TEST_F(WorkerTest, AnAbortAfterAWaitFailedOnItsOwnFindsNothingToAbort) {
  ASSERT_EQ(cardsim_fail_wait(kGenericCard, 1, 31), 1);
  Click(form->GenIRQButton);
  // The worker's wait failed at once, and its last report waits for the window's thread.
  ASSERT_EQ(WaitForSingleObject(ui::win32::Session::Current()->ReportsQueued(), 10000),
            WAIT_OBJECT_0);
  // Space on "Abort IRQ Detect": the loop takes the key before the report.
  PostKey(Window(form->AbortButton), VK_SPACE);
  EXPECT_TRUE(WaitForLog({kGenericStart, kNothingToAbort, kDriverError})) << LogView();
}

}  // namespace
