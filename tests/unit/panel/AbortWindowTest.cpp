// An abort click at each point of a worker's loop where nothing is pending in the driver, the
// worker held there by the test's bank: the click says "Aborting IRQ detection..." only when
// the worker then ends aborted, and the bank shows how its waits ended.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "IrqPanel/MainUnit.h"
#include "tests/support/Log.h"
#include "tests/support/Messages.h"
#include "tests/unit/panel/HeldBank.h"
#include "ui/Thread.h"
#include "ui/headless/Application.h"
#include "ui/headless/ApplicationImpl.h"

namespace {

constexpr std::chrono::seconds kGenerous{60};
using Hold = HeldBank::Hold;
using Plan = HeldBank::Plan;

class AbortWindowTest : public ::testing::Test {
 public:
  void Open(std::vector<Plan> plans) {
    bank().Reset(std::move(plans));
    app.emplace();
    form = std::make_unique<TMainForm>();
    form->Create();
  }

  void TearDown() override {
    bank().ReleaseAll();
    if (form && !form->Closed()) form->UserClose();
    EXPECT_TRUE(ui::Thread::WaitForAll(kGenerous)) << "a worker never ended";
    form.reset();
    app.reset();
  }

  static HeldBank& bank() { return HeldBank::Instance(); }
  const std::string& Log() const { return form->Cards.at(0).Log; }

  // Blocks until a worker's report waits for the window's thread, which has not run it yet.
  bool WaitForAReport() {
    ui::headless::Application::Impl& impl = app->Internals();
    std::unique_lock lock(impl.mutex);
    return impl.woken.wait_for(lock, kGenerous, [&] { return impl.reportQueued; });
  }

  // The window's thread at work, its time moving on, until the worker has ended.
  bool RunUntilTheWorkerEnded() {
    return app->RunUntil([&] {
      app->AdvanceBy(10);
      return ui::Thread::WaitForAll(std::chrono::milliseconds(0));
    });
  }

  std::optional<ui::headless::Application> app;
  std::unique_ptr<TMainForm> form;
};

struct AbortPoint {
  const char* name;
  int starts;  // clicks on "Detect Generic IRQs"
  int aborts;  // clicks on "Abort IRQ Detect", one right after another
  std::vector<Plan> plans;
  // Brings the workers to the point, after their starts.
  std::function<bool(AbortWindowTest&)> reach;
  // Lets them go on, after the click.
  std::function<bool(AbortWindowTest&)> goOn;
  std::vector<std::string> answered;  // the log after the start messages
  std::vector<std::string> ends;      // how the bank saw each wait end
};

void PrintTo(const AbortPoint& point, std::ostream* out) { *out << point.name; }

class AbortPointTest : public AbortWindowTest, public ::testing::WithParamInterface<AbortPoint> {};

TEST_P(AbortPointTest, AClickSaysAbortingOnlyWhenTheWorkerEndsAborted) {
  const AbortPoint& point = GetParam();
  Open(point.plans);
  for (int start = 0; start < point.starts; ++start) form->GenIRQButton.UserClick();
  ASSERT_TRUE(point.reach(*this));
  for (int abort = 0; abort < point.aborts; ++abort) form->AbortButton.UserClick();
  ASSERT_TRUE(point.goOn(*this)) << Log();
  ASSERT_TRUE(RunUntilTheWorkerEnded()) << Log();
  app->ProcessReports();

  // The card's help, then exactly these.
  std::string expected = kGenericHelp;
  for (int start = 0; start < point.starts; ++start) expected += LogText({kGenericStart});
  for (const std::string& message : point.answered) expected += LogText({message});
  EXPECT_EQ(Log(), expected);
  EXPECT_EQ(bank().Ends(), point.ends);
  EXPECT_FALSE(bank().Pending());
}

bool HeldAt(int wait) { return HeldBank::Instance().WaitUntilHeld(wait); }

bool Release(int wait) {
  HeldBank::Instance().Release(wait);
  return true;
}

bool ReportOfAnInterrupt(AbortWindowTest& test, bool run) {
  HeldBank& bank = HeldBank::Instance();
  if (!bank.WaitUntilPending() || !bank.RaiseInterrupt()) return false;
  return run ? test.app->RunUntil([] { return HeldBank::Instance().Held(2); })
             : test.WaitForAReport();
}

INSTANTIATE_TEST_SUITE_P(
    Points, AbortPointTest,
    ::testing::Values(
        AbortPoint{"BeforeTheFirstWait",
                   1,
                   1,
                   {{Hold::AtEntry}},
                   [](AbortWindowTest&) { return HeldAt(1); },
                   [](AbortWindowTest&) { return Release(1); },
                   {kAborting, kAborted},
                   {"aborted"}},
        AbortPoint{"InTheReportOfAnInterrupt",
                   1,
                   1,
                   {},
                   [](AbortWindowTest& test) { return ReportOfAnInterrupt(test, false); },
                   [](AbortWindowTest&) { return true; },
                   {kAborting, kAborted},
                   {"interrupt"}},
        AbortPoint{"BetweenAReportAndTheNextWait",
                   1,
                   1,
                   {{}, {Hold::AtEntry}},
                   [](AbortWindowTest& test) { return ReportOfAnInterrupt(test, true); },
                   [](AbortWindowTest&) { return Release(2); },
                   {kAborting, kAborted},
                   {"interrupt", "aborted"}},
        AbortPoint{"AfterAWaitFailedOnItsOwnInTheDriver",
                   1,
                   1,
                   {{Hold::BeforeReturning, 31}},
                   [](AbortWindowTest&) { return HeldAt(1); },
                   [](AbortWindowTest&) { return Release(1); },
                   {kNothingToAbort, kDriverError},
                   {"failed 31"}},
        AbortPoint{"AfterAWaitFailedOnItsOwnBeforeItsReport",
                   1,
                   1,
                   {{Hold::None, 31}},
                   [](AbortWindowTest& test) { return test.WaitForAReport(); },
                   [](AbortWindowTest&) { return true; },
                   {kNothingToAbort, kDriverError},
                   {"failed 31"}},
        // A second click while the wait the first one ended has not returned yet: the worker's
        // one end answers the first.
        AbortPoint{"TwiceWhileTheAbortedWaitReturns",
                   1,
                   2,
                   {{Hold::BeforeReturning}},
                   [](AbortWindowTest&) { return HeldBank::Instance().WaitUntilPending(); },
                   [](AbortWindowTest&) { return Release(1); },
                   {kAborting, kNothingToAbort, kAborted},
                   {"aborted"}},
        // Two workers on the card, both past their look: the driver takes one's wait and refuses
        // the other's; the click's answer follows the one it ends.
        AbortPoint{"TwoWorkersBeforeTheirFirstWaits",
                   2,
                   1,
                   {{Hold::AtEntry}, {Hold::AtEntry}},
                   [](AbortWindowTest&) { return HeldAt(1) && HeldAt(2); },
                   [](AbortWindowTest& test) {
                     HeldBank& bank = HeldBank::Instance();
                     Release(1);
                     if (!bank.WaitUntilPending()) return false;
                     Release(2);
                     return test.app->RunUntil(
                         [&] { return test.Log().ends_with(LogText({kRefused})); });
                   },
                   {kRefused, kAborting, kAborted},
                   {"refused", "aborted"}}),
    [](const ::testing::TestParamInfo<AbortPoint>& info) { return info.param.name; });

// A click whose answer waits for a worker past its look, and a second worker started after it
// that a second click stops, pending in the driver or between two waits: the second worker's
// end answers the second click, as soon as it comes, and the first worker's end the first.
struct SecondWorker {
  const char* name;
  bool betweenWaits;              // its wait took an interrupt; its report waits
  std::vector<std::string> ends;  // how the bank saw each wait end
};

void PrintTo(const SecondWorker& second, std::ostream* out) { *out << second.name; }

class SecondWorkerTest : public AbortWindowTest,
                         public ::testing::WithParamInterface<SecondWorker> {};

TEST_P(SecondWorkerTest, EachClickIsAnsweredByTheEndOfTheWorkerItStopped) {
  Open({{Hold::AtEntry}});
  form->GenIRQButton.UserClick();
  ASSERT_TRUE(bank().WaitUntilHeld(1));
  form->AbortButton.UserClick();  // the first worker is past its look: the answer waits
  form->GenIRQButton.UserClick();
  ASSERT_TRUE(bank().WaitUntilPending());
  if (GetParam().betweenWaits) {
    ASSERT_TRUE(bank().RaiseInterrupt());
    ASSERT_TRUE(WaitForAReport());
  }
  form->AbortButton.UserClick();
  ASSERT_TRUE(app->RunUntil([&] { return Log().ends_with(LogText({kAborted})); })) << Log();
  bank().Release(1);
  ASSERT_TRUE(RunUntilTheWorkerEnded()) << Log();
  app->ProcessReports();

  EXPECT_EQ(Log(), kGenericHelp + LogText({kGenericStart, kGenericStart, kAborting, kAborted,
                                           kAborting, kAborted}));
  EXPECT_EQ(bank().Ends(), GetParam().ends);
  EXPECT_FALSE(bank().Pending());
}

INSTANTIATE_TEST_SUITE_P(
    Points, SecondWorkerTest,
    ::testing::Values(SecondWorker{"PendingInTheDriver", false, {"aborted", "aborted"}},
                      SecondWorker{"BetweenTwoWaits", true, {"interrupt", "aborted"}}),
    [](const ::testing::TestParamInfo<SecondWorker>& info) { return info.param.name; });

}  // namespace
