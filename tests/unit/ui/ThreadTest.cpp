// Workers: their life, and their reports to the window's thread.

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "tests/unit/ui/TestWorker.h"
#include "ui/Form.h"
#include "ui/Thread.h"

namespace {

using uitest::kGenerous;
using uitest::TestWorker;

// With no application there is no hand-off, so Synchronize must refuse the report at once, and the
// worker counts as terminated.
TEST(ThreadWithoutApplicationTest, HasNoWindowToReportTo) {
  std::atomic<bool> synchronized = true;
  std::atomic<bool> terminated = false;
  uitest::StartWorker([&](TestWorker& self) {
    synchronized = self.Synchronize([] { ADD_FAILURE() << "a report ran without a window"; });
    terminated = self.Terminated();
  });

  ASSERT_TRUE(ui::Thread::WaitForAll(kGenerous));
  EXPECT_FALSE(synchronized);
  EXPECT_TRUE(terminated);
}

// The base fixture supplies the application, so these workers do have a window's thread to report
// to.
class ThreadTest : public uitest::WorkerTest {};

TEST_F(ThreadTest, DeletesItselfOnceItsBodyHasRun) {
  // Set to true only if the destructor has not yet run while the body does, which checks the order
  // as well as the fact.
  std::atomic<bool> executed = false;
  std::atomic<bool> deleted = false;
  (new TestWorker([&](TestWorker&) { executed = !deleted; }, &deleted))->Start();

  ASSERT_TRUE(ui::Thread::WaitForAll(kGenerous));
  EXPECT_TRUE(executed);
  EXPECT_TRUE(deleted);
}

TEST_F(ThreadTest, WaitForAllWaitsForTheLastWorker) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  // The future is copied into the worker, which stays blocked until the promise is fulfilled.
  uitest::StartWorker([released](TestWorker&) { released.wait(); });

  // A zero wait just asks. It is an EXPECT so that a failure still reaches the release below and
  // the worker can end.
  EXPECT_FALSE(ui::Thread::WaitForAll(std::chrono::milliseconds(0)));
  release.set_value();
  EXPECT_TRUE(ui::Thread::WaitForAll(kGenerous));
}

TEST_F(ThreadTest, ReportsFromManyWorkersAtOnceAllRunOnTheWindowThread) {
  constexpr int kWorkers = 8;
  constexpr int kReportsEach = 100;
  const std::thread::id windowThread = std::this_thread::get_id();
  // Needs no atomic: the reports and the condition given to RunUntil both run on this thread.
  int reportsRun = 0;  // window thread only
  std::atomic<int> refused = 0;
  for (int worker = 0; worker < kWorkers; ++worker) {
    uitest::StartWorker([&](TestWorker& self) {
      for (int report = 0; report < kReportsEach; ++report) {
        const bool ran = self.Synchronize([&] {
          EXPECT_EQ(std::this_thread::get_id(), windowThread);
          ++reportsRun;
        });
        if (!ran) ++refused;
      }
    });
  }

  EXPECT_TRUE(app.RunUntil([&] { return reportsRun == kWorkers * kReportsEach; }, kGenerous));
  // After the last of the 800 reports the workers still have to wake and finish, and the refusals
  // are final only then.
  EXPECT_TRUE(ui::Thread::WaitForAll(kGenerous));
  EXPECT_EQ(refused.load(), 0);
}

TEST_F(ThreadTest, NoReportRunsOnceTheWindowHasClosed) {
  constexpr int kWorkers = 4;
  ui::Form form("Form", 608, 412);
  int reportsRun = 0;   // window thread only
  bool closed = false;  // window thread only
  std::atomic<int> terminatedAtEnd = 0;
  for (int worker = 0; worker < kWorkers; ++worker) {
    uitest::StartWorker([&](TestWorker& self) {
      // Reports without pause until one is refused, so the close lands among workers that are
      // queueing or about to.
      while (self.Synchronize([&] {
        EXPECT_FALSE(closed);
        ++reportsRun;
      })) {
      }
      if (self.Terminated()) ++terminatedAtEnd;
    });
  }
  // Waits for 40 reports, so that the workers are well under way before the window closes.
  ASSERT_TRUE(app.RunUntil([&] { return reportsRun >= 10 * kWorkers; }, kGenerous));

  EXPECT_TRUE(form.UserClose());
  // Set after the close, so any report that still ran in ProcessReports would fail its check.
  closed = true;
  app.ProcessReports();
  EXPECT_TRUE(ui::Thread::WaitForAll(kGenerous));

  // Each worker leaves its loop through a refusal and must then find itself terminated, which
  // makes 4.
  EXPECT_EQ(terminatedAtEnd.load(), kWorkers);
}

}  // namespace
