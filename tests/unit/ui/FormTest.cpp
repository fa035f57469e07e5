// The window's creation and its close, which cuts every worker off from it.

#include <gtest/gtest.h>

#include <atomic>

#include "tests/unit/ui/TestWorker.h"
#include "ui/Form.h"

namespace {

using uitest::TestWorker;

class FormTest : public uitest::WorkerTest {
 protected:
  // Destroyed before the base fixture's destructor closes the hand-off and waits for the workers.
  ui::Form form{"Form", 608, 412};
};

TEST_F(FormTest, CreateRunsOnCreateOnce) {
  int created = 0;
  form.OnCreate = [&] { ++created; };

  form.Create();
  form.Create();

  EXPECT_EQ(created, 1);
}

TEST_F(FormTest, RefusedCloseKeepsTheWindowAndItsHandOff) {
  form.OnCloseQuery = [] { return false; };

  EXPECT_FALSE(form.UserClose());
  EXPECT_FALSE(form.Closed());
  EXPECT_FALSE(ui::CurrentHandOff()->Closed());
}

TEST_F(FormTest, AllowedCloseIsAskedOnce) {
  int asked = 0;
  // Allows every close while counting, so the second close must succeed without asking again.
  form.OnCloseQuery = [&] { return ++asked > 0; };

  EXPECT_TRUE(form.UserClose());
  EXPECT_TRUE(form.UserClose());
  EXPECT_TRUE(form.Closed());
  EXPECT_EQ(asked, 1);
}

TEST_F(FormTest, CloseWithoutAQueryIsAllowed) {
  EXPECT_TRUE(form.UserClose());
  EXPECT_TRUE(ui::CurrentHandOff()->Closed());
}

TEST_F(FormTest, CloseDropsTheWaitingReportAndEveryLaterOne) {
  std::atomic<int> reportsRun = 0;
  // Starts as true, so that a false at the end can only have come from the worker.
  std::atomic<bool> waitingReportRan = true;
  std::atomic<bool> laterReportRan = true;
  std::atomic<bool> terminated = false;
  uitest::StartWorker([&](TestWorker& self) {
    waitingReportRan = self.Synchronize([&] { ++reportsRun; });
    laterReportRan = self.Synchronize([&] { ++reportsRun; });
    terminated = self.Terminated();
  });
  // Makes sure the first report is in the queue and its worker blocked when the window closes.
  WaitUntilQueued();

  EXPECT_TRUE(form.UserClose());
  // Would run any report the close had left in the queue.
  app.ProcessReports();
  // The worker writes to this test's locals, so it must have ended before they are read or go out
  // of scope.
  ASSERT_TRUE(ui::Thread::WaitForAll(uitest::kGenerous));

  EXPECT_EQ(reportsRun.load(), 0);
  EXPECT_FALSE(waitingReportRan);
  EXPECT_FALSE(laterReportRan);
  EXPECT_TRUE(terminated);
}

}  // namespace
