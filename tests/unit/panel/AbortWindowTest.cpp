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
  std::vector<Plan> plans;
  // Brings the worker to the point, after its start.
  std::function<bool(AbortWindowTest&)> reach;
  // Lets it go on, after the click.
  int release;                        // the wait the bank lets go on, 0: none
  std::vector<std::string> answered;  // the log after the start message
  std::vector<std::string> ends;      // how the bank saw each wait end
};

void PrintTo(const AbortPoint& point, std::ostream* out) { *out << point.name; }

class AbortPointTest : public AbortWindowTest, public ::testing::WithParamInterface<AbortPoint> {};

TEST_P(AbortPointTest, AClickSaysAbortingOnlyWhenTheWorkerEndsAborted) {
  const AbortPoint& point = GetParam();
  Open(point.plans);
  form->GenIRQButton.UserClick();
  ASSERT_TRUE(point.reach(*this));
  form->AbortButton.UserClick();
  if (point.release != 0) bank().Release(point.release);
  ASSERT_TRUE(RunUntilTheWorkerEnded()) << Log();
  app->ProcessReports();

  // The card's help, then exactly these.
  std::string expected = kGenericHelp + LogText({kGenericStart});
  for (const std::string& message : point.answered) expected += LogText({message});
  EXPECT_EQ(Log(), expected);
  EXPECT_EQ(bank().Ends(), point.ends);
  EXPECT_FALSE(bank().Pending());
}

bool HeldAt(int wait) { return HeldBank::Instance().WaitUntilHeld(wait); }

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
                   {{Hold::AtEntry}},
                   [](AbortWindowTest&) { return HeldAt(1); },
                   1,
                   {kAborting, kAborted},
                   {"aborted"}},
        AbortPoint{"InTheReportOfAnInterrupt",
                   {},
                   [](AbortWindowTest& test) { return ReportOfAnInterrupt(test, false); },
                   0,
                   {kAborting, kAborted},
                   {"interrupt"}},
        AbortPoint{"BetweenAReportAndTheNextWait",
                   {{}, {Hold::AtEntry}},
                   [](AbortWindowTest& test) { return ReportOfAnInterrupt(test, true); },
                   2,
                   {kAborting, kAborted},
                   {"interrupt", "aborted"}},
        AbortPoint{"AfterAWaitFailedOnItsOwnInTheDriver",
                   {{Hold::BeforeFailing, 31}},
                   [](AbortWindowTest&) { return HeldAt(1); },
                   1,
                   {kNothingToAbort, kDriverError},
                   {"failed 31"}},
        AbortPoint{"AfterAWaitFailedOnItsOwnBeforeItsReport",
                   {{Hold::None, 31}},
                   [](AbortWindowTest& test) { return test.WaitForAReport(); },
                   0,
                   {kNothingToAbort, kDriverError},
                   {"failed 31"}}),
    [](const ::testing::TestParamInfo<AbortPoint>& info) { return info.param.name; });

}  // namespace
