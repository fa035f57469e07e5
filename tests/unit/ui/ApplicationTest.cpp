// The headless application: its manual clock, its loop and its message boxes.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/unit/ui/TestWorker.h"
#include "ui/HandOff.h"
#include "ui/Locale.h"
#include "ui/MessageBox.h"
#include "ui/Timer.h"
#include "ui/headless/Application.h"

namespace {

using uitest::kGenerous;

// At 600 both timers are due, yet the follower hears the time once, before either ticks. At 700 no
// timer is due, but it still hears where the advance ends.
TEST(ApplicationTest, DueTimersTickInTimeOrderAfterTheFollowerHearsTheTime) {
  ui::headless::Application app;
  std::vector<std::string> events;
  app.SetClockFollower([&](std::int64_t nowMs) { events.push_back(std::to_string(nowMs)); });
  ui::Timer slow;
  ui::Timer fast;
  slow.SetOnTimer([&] { events.push_back("slow"); });
  fast.SetOnTimer([&] { events.push_back("fast"); });
  slow.SetInterval(300);
  fast.SetInterval(200);
  slow.SetEnabled(true);  // started first: ticks first when both are due
  fast.SetEnabled(true);

  app.AdvanceBy(700);

  EXPECT_EQ(events, (std::vector<std::string>{"200", "fast", "300", "slow", "400", "fast", "600",
                                              "slow", "fast", "700"}));
  EXPECT_EQ(app.NowMs(), 700);
}

TEST(ApplicationTest, QueuedReportsRunBeforeTheNextTick) {
  ui::headless::Application app;
  std::vector<std::string> events;
  ui::Timer timer;
  timer.SetOnTimer([&] { events.push_back("tick"); });
  // No interval is set. A single tick in 1000 ms means the default is more than 500 ms and at most
  // 1000.
  timer.SetEnabled(true);
  // The hand-off is fetched here on the window's thread and moved into the worker. Run blocks the
  // worker until the report has run.
  std::jthread worker([handOff = ui::CurrentHandOff(), &events] {
    EXPECT_TRUE(handOff->Run([&] { events.push_back("report"); }));
  });
  // Without this wait the clock could advance before the report is queued, and the order would be
  // left to chance.
  ASSERT_TRUE(ui::CurrentHandOff()->WaitForReport(std::chrono::steady_clock::now() + kGenerous));

  app.AdvanceBy(1000);

  EXPECT_EQ(events, (std::vector<std::string>{"report", "tick"}));
}

TEST(ApplicationTest, RunUntilSeesAConditionSetWithoutAReport) {
  ui::headless::Application app;
  std::atomic<bool> done = false;
  // Nothing is queued here, so RunUntil has to look at the condition again by itself instead of
  // relying on a report to wake it.
  std::jthread setter([&] { done = true; });

  EXPECT_TRUE(app.RunUntil([&] { return done.load(); }, kGenerous));
}

TEST(ApplicationTest, RunUntilGivesUpAtTheDeadline) {
  ui::headless::Application app;
  int asked = 0;

  // Even with no time left the condition is asked once. The large bound lets a loop that ignores
  // the deadline end in a failure rather than hang.
  EXPECT_FALSE(app.RunUntil([&] { return ++asked > 1'000'000; }, std::chrono::milliseconds(0)));
  EXPECT_EQ(asked, 1);
}

TEST(ApplicationTest, WorkerStillWaitingWhenTheApplicationGoesIsDropped) {
  // Held in an optional so that the application can be destroyed in mid-test while the worker is
  // still blocked.
  std::optional<ui::headless::Application> app(std::in_place);
  std::atomic<bool> ran = false;
  std::jthread worker(
      [handOff = ui::CurrentHandOff(), &ran] { EXPECT_FALSE(handOff->Run([&] { ran = true; })); });
  ASSERT_TRUE(ui::CurrentHandOff()->WaitForReport(std::chrono::steady_clock::now() + kGenerous));

  app.reset();
  // Joined before ran is read, so that the worker can no longer change it. Its own shared pointer
  // keeps the hand-off alive until then.
  worker.join();

  EXPECT_FALSE(ran);
  EXPECT_EQ(ui::CurrentHandOff(), nullptr);
}

TEST(ApplicationTest, MessageBoxesAreRecordedAndAnswered) {
  ui::headless::Application app;
  // Stands in for the user's click: set beforehand, it is what the box returns.
  app.answer = ui::MessageResult::Cancel;

  EXPECT_EQ(ui::ShowMessageBox("Warning", "No cards.", ui::MessageButtons::OkCancel),
            ui::MessageResult::Cancel);
  ASSERT_EQ(app.shownMessages.size(), 1u);
  EXPECT_EQ(app.shownMessages[0].caption, "Warning");
  EXPECT_EQ(app.shownMessages[0].text, "No cards.");
  EXPECT_EQ(app.shownMessages[0].buttons, ui::MessageButtons::OkCancel);
}

TEST(ApplicationTest, DecimalSeparatorIsTheApplications) {
  ui::headless::Application app;
  app.decimalSeparator = ',';

  EXPECT_EQ(ui::DecimalSeparator(), ',');
}

}  // namespace
