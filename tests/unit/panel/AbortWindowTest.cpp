// An abort click at each point of a worker's loop where nothing is pending in the driver, the
// worker held there by the test's bank: the click says "Aborting IRQ detection..." only when
// the worker then ends aborted, and the bank shows how its waits ended and how often the panel
// called AbortRequest. Then what the person asks of the card while that abort is owed.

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
  int abortCalls;                     // AbortRequest calls in all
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
  EXPECT_EQ(bank().Aborts(), point.abortCalls);
}

bool HeldAt(int wait) { return HeldBank::Instance().WaitUntilHeld(wait); }

bool Release(int wait) {
  HeldBank::Instance().Release(wait);
  return true;
}

// The released wait pending before the window's time moves on, so each repeated abort finds it.
bool ReleaseUntilPending(int wait) {
  return Release(wait) && HeldBank::Instance().WaitUntilPending();
}

// The released wait back from the driver before the window's time moves on: no repeated abort
// falls between.
bool ReleaseUntilItsReport(AbortWindowTest& test, int wait) {
  return Release(wait) && test.WaitForAReport();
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
                   [](AbortWindowTest&) { return ReleaseUntilPending(1); },
                   {kAborting, kAborted},
                   {"aborted"},
                   2},
        AbortPoint{"InTheReportOfAnInterrupt",
                   1,
                   1,
                   {},
                   [](AbortWindowTest& test) { return ReportOfAnInterrupt(test, false); },
                   [](AbortWindowTest&) { return true; },
                   {kAborting, kAborted},
                   {"interrupt"},
                   1},
        AbortPoint{"BetweenAReportAndTheNextWait",
                   1,
                   1,
                   {{}, {Hold::AtEntry}},
                   [](AbortWindowTest& test) { return ReportOfAnInterrupt(test, true); },
                   [](AbortWindowTest&) { return ReleaseUntilPending(2); },
                   {kAborting, kAborted},
                   {"interrupt", "aborted"},
                   2},
        AbortPoint{"AfterAWaitFailedOnItsOwnInTheDriver",
                   1,
                   1,
                   {{Hold::BeforeReturning, 31}},
                   [](AbortWindowTest&) { return HeldAt(1); },
                   [](AbortWindowTest& test) { return ReleaseUntilItsReport(test, 1); },
                   {kNothingToAbort, kDriverError},
                   {"failed 31"},
                   1},
        AbortPoint{"AfterAWaitFailedOnItsOwnBeforeItsReport",
                   1,
                   1,
                   {{Hold::None, 31}},
                   [](AbortWindowTest& test) { return test.WaitForAReport(); },
                   [](AbortWindowTest&) { return true; },
                   {kNothingToAbort, kDriverError},
                   {"failed 31"},
                   1},
        // A second click while the wait the first one ended has not returned yet: the worker's
        // one end answers the first.
        AbortPoint{"TwiceWhileTheAbortedWaitReturns",
                   1,
                   2,
                   {{Hold::BeforeReturning}},
                   [](AbortWindowTest&) { return HeldBank::Instance().WaitUntilPending(); },
                   [](AbortWindowTest& test) { return ReleaseUntilItsReport(test, 1); },
                   {kAborting, kNothingToAbort, kAborted},
                   {"aborted"},
                   2},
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
                   {"refused", "aborted"},
                   2}),
    [](const ::testing::TestParamInfo<AbortPoint>& info) { return info.param.name; });

// A click whose answer waits for a worker past its look, then a second worker started, pending
// in the driver or between two waits, and a second click: the second start answers the first
// click by what the driver held then (nothing), and the second click stops both workers.
struct SecondWorker {
  const char* name;
  bool betweenWaits;              // its wait took an interrupt; its report waits
  std::vector<std::string> ends;  // how the bank saw each wait end
};

void PrintTo(const SecondWorker& second, std::ostream* out) { *out << second.name; }

class SecondWorkerTest : public AbortWindowTest,
                         public ::testing::WithParamInterface<SecondWorker> {};

TEST_P(SecondWorkerTest, TheSecondStartAnswersTheFirstClickAndTheSecondClickStopsBoth) {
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
  ASSERT_TRUE(ReleaseUntilPending(1));
  ASSERT_TRUE(RunUntilTheWorkerEnded()) << Log();
  app->ProcessReports();

  EXPECT_EQ(Log(), kGenericHelp + LogText({kGenericStart, kNothingToAbort, kGenericStart, kAborting,
                                           kAborted, kAborted}));
  EXPECT_EQ(bank().Ends(), GetParam().ends);
  EXPECT_FALSE(bank().Pending());
  EXPECT_EQ(bank().Aborts(), 4);
}

INSTANTIATE_TEST_SUITE_P(
    Points, SecondWorkerTest,
    ::testing::Values(SecondWorker{"PendingInTheDriver", false, {"aborted", "aborted"}},
                      SecondWorker{"BetweenTwoWaits", true, {"interrupt", "aborted"}}),
    [](const ::testing::TestParamInfo<SecondWorker>& info) { return info.param.name; });

// A click whose worker is past its look with nothing pending, so that its abort is owed, then
// what comes next on the card: whatever the person asks of it ends the owing, so the repeated
// abort never ends what was asked, and the click is answered by what the driver held when the
// request came; or the repeated aborts run out and the click is answered by the last one.
struct AfterTheClick {
  const char* name;
  std::vector<Plan> plans;
  std::function<bool(AbortWindowTest&)> next;  // what comes after the click
  std::function<bool(AbortWindowTest&)> goOn;  // lets the owed worker go on
  std::vector<std::string> answered;           // the log after the first start message
  std::vector<std::string> ends;               // how the bank saw each wait end
  std::string watchdog;                        // the bank's watchdog handler
  bool pending;                                // a request stays pending in the bank
  int abortCalls;                              // AbortRequest calls in all
};

void PrintTo(const AfterTheClick& after, std::ostream* out) { *out << after.name; }

class AfterTheClickTest : public AbortWindowTest,
                          public ::testing::WithParamInterface<AfterTheClick> {};

TEST_P(AfterTheClickTest, TheOwedAbortEndsOnlyTheWaitItIsOwedToAndTheClickIsAnswered) {
  const AfterTheClick& after = GetParam();
  Open(after.plans);
  form->GenIRQButton.UserClick();
  ASSERT_TRUE(bank().WaitUntilHeld(1));
  form->AbortButton.UserClick();
  ASSERT_TRUE(after.next(*this)) << Log();
  ASSERT_TRUE(after.goOn(*this)) << Log();

  std::string expected = kGenericHelp + LogText({kGenericStart});
  for (const std::string& message : after.answered) expected += LogText({message});
  // The window's time well past every repeated abort.
  app->RunUntil([&] {
    app->AdvanceBy(10);
    return Log() == expected && bank().Ends().size() == after.ends.size();
  });
  app->AdvanceBy(200);
  app->ProcessReports();
  EXPECT_EQ(Log(), expected);
  EXPECT_EQ(bank().Ends(), after.ends);
  EXPECT_EQ(bank().Watchdog(), after.watchdog);
  EXPECT_EQ(bank().Pending(), after.pending);
  EXPECT_EQ(bank().Aborts(), after.abortCalls);
}

// The person's click on one of the window's buttons.
std::function<bool(AbortWindowTest&)> Clicks(ui::Button TMainForm::*button) {
  return [button](AbortWindowTest& test) {
    (*test.form.*button).UserClick();
    return true;
  };
}

INSTANTIATE_TEST_SUITE_P(
    Requests, AfterTheClickTest,
    ::testing::Values(
        // The watchdog handler takes the card's one pending request; the owed worker's next
        // wait is refused.
        AfterTheClick{"HandleWatchdogIRQ",
                      {{Hold::AtEntry}},
                      Clicks(&TMainForm::WDGIRQButton),
                      [](AbortWindowTest&) { return Release(1); },
                      {kNothingToAbort, kWDGHandlerStarted, kRefused},
                      {"refused"},
                      "armed",
                      true,
                      2},
        AfterTheClick{"DetectGenericIRQs",
                      {{Hold::AtEntry}},
                      [](AbortWindowTest& test) {
                        test.form->GenIRQButton.UserClick();
                        return HeldBank::Instance().WaitUntilPending();
                      },
                      [](AbortWindowTest&) { return Release(1); },
                      {kNothingToAbort, kGenericStart, kRefused},
                      {"refused"},
                      "",
                      true,
                      2},
        // The owed wait pending when a start comes right after the click, and the new worker
        // held past its look while the window's time moves on: the start ends the owed wait,
        // and the new worker's stays pending.
        AfterTheClick{"DetectGenericIRQsWhileTheOwedWaitIsPending",
                      {{Hold::AtEntry}, {Hold::AtEntry}},
                      [](AbortWindowTest& test) {
                        if (!ReleaseUntilPending(1)) return false;
                        test.form->GenIRQButton.UserClick();
                        return HeldAt(2);
                      },
                      [](AbortWindowTest& test) {
                        test.app->AdvanceBy(30);
                        return ReleaseUntilPending(2);
                      },
                      {kAborting, kGenericStart, kAborted},
                      {"aborted"},
                      "",
                      true,
                      2},
        AfterTheClick{"TestWatchdogTiming",
                      {{Hold::AtEntry}},
                      Clicks(&TMainForm::GoWDGButton),
                      [](AbortWindowTest&) { return ReleaseUntilPending(1); },
                      {kNothingToAbort, kTimingStarted},
                      {},
                      "",
                      true,
                      2},
        AfterTheClick{"ReadTemp",
                      {{Hold::AtEntry}},
                      Clicks(&TMainForm::TempButton),
                      [](AbortWindowTest&) { return ReleaseUntilPending(1); },
                      {kNothingToAbort},
                      {},
                      "",
                      true,
                      2},
        // The owed worker stays out of the driver while every repeated abort comes: the last
        // one answers the click, and its wait, when it comes, is the person's to abort.
        AfterTheClick{"NotInTheDriverWhileTheAbortIsRepeated",
                      {{Hold::AtEntry}},
                      [](AbortWindowTest& test) {
                        test.app->AdvanceBy(200);
                        return true;
                      },
                      [](AbortWindowTest&) { return ReleaseUntilPending(1); },
                      {kNothingToAbort},
                      {},
                      "",
                      true,
                      5}),
    [](const ::testing::TestParamInfo<AfterTheClick>& info) { return info.param.name; });

}  // namespace
