// The hand-off between workers and the window's thread, on its own.

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "tests/unit/ui/TestWorker.h"
#include "ui/HandOff.h"

namespace {

// Run's answer is stored as 0 or 1, so -1 marks a worker that is still blocked.
constexpr int kNotAnswered = -1;

class HandOffTest : public ::testing::Test {
 protected:
  ~HandOffTest() override { handOff.Close(); }  // no worker stays blocked, so each joins

  // A worker handing over one report that records its id; Run's answer goes to answers[id].
  void StartWorker(int id) {
    workers.emplace_back([this, id] {
      answers[id] = handOff.Run([this, id] {
        EXPECT_EQ(std::this_thread::get_id(), windowThread);
        ran.push_back(id);
        if (onReport) onReport(id);
      });
    });
  }

  // Blocks until `count` reports have been queued in all.
  void WaitUntilQueued(int count) {
    // The count only grows: reports that have already run still count, so callers pass a running
    // total.
    std::unique_lock lock(mutex);
    ASSERT_TRUE(queuedChanged.wait_for(lock, uitest::kGenerous, [&] { return queued >= count; }));
  }

  int Queued() {
    const std::lock_guard lock(mutex);
    return queued;
  }

  std::mutex mutex;
  std::condition_variable queuedChanged;
  int queued = 0;  // guarded by mutex
  // Called whenever a report is queued, on the worker's thread. It uses the mutex, the condition
  // and the count, so it must be declared after them.
  ui::HandOff handOff{[this] {
    {
      const std::lock_guard lock(mutex);
      ++queued;
    }
    queuedChanged.notify_all();
  }};

  const std::thread::id windowThread = std::this_thread::get_id();
  std::vector<int> ran;                  // window thread only
  std::function<void(int id)> onReport;  // window thread only
  // Indexed by worker id, so ids must stay within 0 to 2.
  std::array<std::atomic<int>, 3> answers{kNotAnswered, kNotAnswered, kNotAnswered};
  // Declared last and so destroyed first: the threads join while everything they use still exists.
  std::vector<std::jthread> workers;
};

TEST_F(HandOffTest, RunsReportsInOrderOnTheWindowThreadWhileWorkersWait) {
  for (int id = 0; id < 3; ++id) {
    StartWorker(id);
    // Waiting after each start fixes the queue's order, which the threads would otherwise race
    // for.
    WaitUntilQueued(id + 1);
  }
  for (const auto& answer : answers) EXPECT_EQ(answer.load(), kNotAnswered);

  handOff.RunPending();
  // Joins the workers. Each stores its answer only after Run returns, so reading the answers
  // earlier would be a race.
  workers.clear();

  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
  for (const auto& answer : answers) EXPECT_EQ(answer.load(), 1);
}

TEST_F(HandOffTest, CloseReleasesQueuedWorkersUnrunAndRefusesLaterReports) {
  StartWorker(0);
  StartWorker(1);
  WaitUntilQueued(2);

  handOff.Close();
  workers.clear();
  bool lateRan = false;
  // Called on the window's own thread: once closed, Run must answer at once, as nobody would be
  // left to release it.
  EXPECT_FALSE(handOff.Run([&] { lateRan = true; }));
  handOff.RunPending();

  EXPECT_TRUE(ran.empty());
  EXPECT_FALSE(lateRan);
  EXPECT_EQ(answers[0].load(), 0);
  EXPECT_EQ(answers[1].load(), 0);
  EXPECT_EQ(Queued(), 2);  // the late report was never queued
}

TEST_F(HandOffTest, CloseFromAReportDropsTheRest) {
  StartWorker(0);
  WaitUntilQueued(1);
  StartWorker(1);
  WaitUntilQueued(2);
  // Closes while RunPending is still at work. Report 0 has run and is answered 1; report 1 is
  // dropped and answered 0.
  onReport = [this](int) { handOff.Close(); };

  handOff.RunPending();
  workers.clear();

  EXPECT_EQ(ran, std::vector<int>{0});
  EXPECT_EQ(answers[0].load(), 1);
  EXPECT_EQ(answers[1].load(), 0);
}

TEST_F(HandOffTest, ReportQueuedWhileRunningWaitsForTheNextCall) {
  StartWorker(0);
  WaitUntilQueued(1);
  // Queues a second report from inside the first, so queueing must not be blocked while a report
  // runs. The id check keeps report 1 from starting yet another worker.
  onReport = [this](int id) {
    if (id != 0) return;
    StartWorker(1);
    WaitUntilQueued(2);
  };

  // Takes only what was queued when it was called, so report 1 stays for the second call.
  handOff.RunPending();
  EXPECT_EQ(ran, std::vector<int>{0});
  EXPECT_EQ(answers[1].load(), kNotAnswered);
  handOff.RunPending();
  workers.clear();

  EXPECT_EQ(ran, (std::vector<int>{0, 1}));
  EXPECT_EQ(answers[1].load(), 1);
}

}  // namespace
