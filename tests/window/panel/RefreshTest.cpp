// Refreshes of the card view faster than anyone can watch them: the windows' texts follow each
// one, a label is painted later with its latest text, after the reports waiting, and the log
// still comes back to its end.

#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <thread>

#include "tests/window/panel/PanelWindow.h"
#include "ui/Thread.h"
#include "ui/win32/Session.h"

namespace {

class RefreshTest : public PanelWindowTest {
 protected:
  void SetUp() override {
    PanelWindowTest::SetUp();
    label = Window(form->GenIRQLabel);
    group = GetParent(label);
    watching = this;
    parentProcedure = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
        group, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RefreshTest::CountPaints)));
    // From a label with nothing left to paint.
    ASSERT_TRUE(app.RunUntil([&] { return GetUpdateRect(label, nullptr, FALSE) == FALSE; }));
  }

  void TearDown() override {
    SetWindowLongPtrW(group, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(parentProcedure));
    watching = nullptr;
    PanelWindowTest::TearDown();
  }

  std::string CountText() const {
    return std::to_string(form->Cards[kGenericCard].IRQCount) + " IRQ(s) detected";
  }

  HWND label = nullptr;
  HWND group = nullptr;
  int paints = 0;
  std::string paintedText;  // the label's text at its last paint

 private:
  // The label is owner-drawn: its parent paints it.
  static LRESULT CALLBACK CountPaints(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DRAWITEM &&
        reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)->hwndItem == watching->label) {
      ++watching->paints;
      watching->paintedText = watching->form->GenIRQLabel.Text();
    }
    return CallWindowProcW(watching->parentProcedure, window, message, wParam, lParam);
  }

  static inline RefreshTest* watching = nullptr;
  WNDPROC parentProcedure = nullptr;
};

TEST_F(RefreshTest, ALabelChangedManyTimesIsPaintedLaterWithItsLatestText) {
  // Twice: the first paint must leave the label ready to paint the next changes.
  for (int round = 0; round < 2; ++round) {
    paints = 0;
    for (int i = 0; i < 500; ++i) form->CountIRQ(kGenericCard);
    EXPECT_EQ(paints, 0) << "painted within a change";
    EXPECT_EQ(TextOf(label), CountText());
    EXPECT_TRUE(app.RunUntil([&] { return paints > 0 && paintedText == CountText(); }))
        << round << ": painted " << paints << " times, last \"" << paintedText << "\"";
  }
}

// A worker that hands one report over and notes how many paints the label had when it ran.
class PaintCountingWorker final : public ui::Thread {
 public:
  PaintCountingWorker(const int& paints, int& paintsAtReport, bool& ran)
      : paints_(paints), paintsAtReport_(paintsAtReport), ran_(ran) {}

 protected:
  void Execute() override {
    Synchronize([this] {
      paintsAtReport_ = paints_;
      ran_ = true;
    });
  }

 private:
  const int& paints_;
  int& paintsAtReport_;
  bool& ran_;
};

TEST_F(RefreshTest, AReportWaitingRunsBeforeTheLabelsPaintThatFellDue) {
  // The label's frame has come while the report waits; a paint first would hold the worker up.
  // A turn that comes too late for that finds the label's own timer due too: it tries again.
  constexpr auto kFrameAndMore = std::chrono::milliseconds(20);
  constexpr auto kBeforeTheTimer = std::chrono::milliseconds(30);
  for (int attempt = 0; attempt < 10; ++attempt) {
    paints = 0;
    form->CountIRQ(kGenericCard);
    const auto changed = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(kFrameAndMore);
    int paintsAtReport = -1;
    bool ran = false;
    (new PaintCountingWorker(paints, paintsAtReport, ran))->Start();
    ASSERT_EQ(WaitForSingleObject(ui::win32::Session::Current()->ReportsQueued(), 10000),
              WAIT_OBJECT_0);
    const bool inTime = std::chrono::steady_clock::now() - changed < kBeforeTheTimer;
    ASSERT_TRUE(app.RunUntil([&] { return ran && paints > 0; }));
    if (!inTime) continue;
    EXPECT_EQ(paintsAtReport, 0);
    return;
  }
  GTEST_SKIP() << "the window's thread never came in time";
}

TEST_F(RefreshTest, ALabelIsPaintedAgainWhenDisabled) {
  form->CountIRQ(kGenericCard);
  ASSERT_TRUE(app.RunUntil([&] { return paints > 0; }));
  paints = 0;
  form->GenIRQLabel.SetEnabled(false);
  EXPECT_TRUE(app.RunUntil([&] { return paints > 0; }));
}

// What the user may do to the log between two refreshes.
struct AwayFromTheEnd {
  const char* name;
  std::function<void(HWND)> act;
};

void PrintTo(const AwayFromTheEnd& away, std::ostream* out) { *out << away.name; }

class LogRefreshTest : public PanelWindowTest,
                       public ::testing::WithParamInterface<AwayFromTheEnd> {};

TEST_P(LogRefreshTest, ARefreshBringsTheCaretAndTheViewBackToTheEnd) {
  HWND view = Window(form->LogMemo);
  std::string lines;
  for (int i = 0; i < 200; ++i) lines += "IRQ request aborted.\r\n";
  form->AddLog(kGenericCard, lines);
  const auto lastView = SendMessageW(view, EM_GETFIRSTVISIBLELINE, 0, 0);
  ASSERT_GT(lastView, 0);

  GetParam().act(view);
  ASSERT_EQ(SendMessageW(view, EM_GETFIRSTVISIBLELINE, 0, 0), 0);

  form->CountIRQ(kGenericCard);
  EXPECT_EQ(SendMessageW(view, EM_GETFIRSTVISIBLELINE, 0, 0), lastView);
  DWORD start = 0;
  DWORD end = 0;
  SendMessageW(view, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  const auto length = static_cast<DWORD>(GetWindowTextLengthW(view));
  EXPECT_EQ(start, length);
  EXPECT_EQ(end, length);
}

INSTANTIATE_TEST_SUITE_P(
    User, LogRefreshTest,
    ::testing::Values(AwayFromTheEnd{"ScrolledToTheTop",
                                     [](HWND view) { SendMessageW(view, WM_VSCROLL, SB_TOP, 0); }},
                      AwayFromTheEnd{"MovedTheCaretToTheStart",
                                     [](HWND view) {
                                       SendMessageW(view, EM_SETSEL, 0, 0);
                                       SendMessageW(view, EM_SCROLLCARET, 0, 0);
                                     }}),
    [](const ::testing::TestParamInfo<AwayFromTheEnd>& info) { return info.param.name; });

}  // namespace
