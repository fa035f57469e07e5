// The real window on a replayed bank: IrqPanel.exe started as a user starts it, with a scenario
// that replays a recording written here, clicked through the system's input queue, and read
// from its real labels and from cardctl.

#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>

#include "tests/window/cardctl/CardctlRun.h"
#include "tests/window/panel/Program.h"
#include "tests/window/panel/WindowQuery.h"
#include "tests/window/replay/ReplayedPanel.h"

namespace {

constexpr const char* kHeader =
    R"({"format":"irqpanel-recording","version":1,"started":"2026-12-21T04:10:00.123Z",)"
    R"("clock":"us since start, monotonic high-resolution",)"
    R"("TALWDM":"C:\\windows\\system32\\TALWDM.dll","KEVRA32":"C:\\windows\\system32\\KEVRA32.dll"})"
    "\n";

// Three cards; "Detect Generic IRQs" takes two interrupts, 3 s and 0.3 s after its waits began;
// then one "Read Temp" and one "Read Status" on the watchdog card.
const std::string kRecording =
    std::string(kHeader) +
    R"({"op":"GetNumCards","thread":9,"call_us":10,"return_us":12,"result":3}
{"op":"QueryCardInfo","thread":9,"call_us":20,"return_us":25,"card":0,"nameSizeIn":256,"result":1,"deviceId":4660,"base":640,"nameSize":8,"name":"47656E6572696300"}
{"op":"QueryCardInfo","thread":9,"call_us":30,"return_us":35,"card":1,"nameSizeIn":256,"result":1,"deviceId":31248,"base":672,"nameSize":8,"name":"434F53204F6E6500"}
{"op":"QueryCardInfo","thread":9,"call_us":40,"return_us":45,"card":2,"nameSizeIn":256,"result":1,"deviceId":31488,"base":768,"nameSize":9,"name":"5761746368646F6700"}
{"op":"WDGInit","thread":9,"call_us":50,"return_us":51,"card":2,"result":1}
{"op":"WaitForIRQ","thread":10,"call_us":1000000,"return_us":4000000,"card":0,"result":1}
{"op":"WaitForIRQ","thread":10,"call_us":4000100,"return_us":4300000,"card":0,"result":1}
{"op":"WDGReadTemp","thread":9,"call_us":6000000,"return_us":6000050,"card":2,"result":36.5}
{"op":"WDGReadStatus","thread":9,"call_us":7000000,"return_us":7000050,"card":2,"result":419}
{"op":"WaitForIRQ","thread":10,"call_us":4300100,"return_us":8000000,"card":0,"result":0,"lastError":995}
)";

class ReplayWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both variables are set before the panel starts, because a process gets its environment when
    // it is created. Cardctl, started later, inherits the same channel name and so reaches this
    // panel.
    SetEnvironmentVariableW(L"CARDSIM_SCENARIO", Wide(scenario_.Path()).c_str());
    SetEnvironmentVariableA("CARDSIM_CONTROL", channel_.c_str());
    panel_ = std::make_unique<Program>(L"IrqPanel.exe", L"");
    window_ = std::make_unique<ReplayedPanel>(panel_->AwaitWindow("TALWDM Sample"));
    ASSERT_TRUE(window_->Shown());
  }

  void TearDown() override {
    // The panel goes first, while the recording and the scenario still exist; the members remove
    // those files only after TearDown. The variables are then cleared so that later tests and
    // their programs do not inherit them.
    panel_.reset();
    SetEnvironmentVariableW(L"CARDSIM_SCENARIO", nullptr);
    SetEnvironmentVariableA("CARDSIM_CONTROL", nullptr);
  }

  // Asks the bank of the running panel how far the replay has come, so it is of use only between
  // SetUp and TearDown.
  static std::string Replay() { return Cardctl("replay").out; }

  std::unique_ptr<ReplayedPanel> window_;

 private:
  TempFile recording_{Unique(L"replayed.jsonl"), kRecording};
  // Needs `recording_` declared before it, since members are initialised in that order. The single
  // quotes make a TOML literal string, in which the backslashes of the path are not escapes.
  TempFile scenario_{Unique(L"replay.toml"), "replay = '" + recording_.Path() + "'\n"};
  // The process id keeps test processes that run at the same time on separate channels.
  std::string channel_ = "replay-test-" + std::to_string(GetCurrentProcessId());
  std::unique_ptr<Program> panel_;
};

TEST_F(ReplayWindowTest, TheWindowShowsWhatTheRecordingHoldsAndAClickMoreIsADivergence) {
  window_->Click("Detect Generic IRQs");
  EXPECT_TRUE(window_->AwaitLabel("2 IRQ(s) detected"));
  window_->Choose(2);
  window_->Click("Read Temp");
  EXPECT_TRUE(window_->AwaitLabel("36.5"));
  window_->Click("Read Status");
  EXPECT_TRUE(window_->AwaitLabel("1A3"));
  std::string replay = Replay();
  EXPECT_NE(replay.find("card 0: 3 of 4 recorded calls answered; WaitForIRQ(0) (line 11) "
                        "pending, which waits for the panel to abort\n"),
            std::string::npos)
      << replay;
  EXPECT_NE(replay.find("\ntotal: 9 of 10 recorded calls answered\n"), std::string::npos) << replay;
  EXPECT_TRUE(replay.ends_with("\nno divergence so far, 1 recorded call still to come\n"))
      << replay;

  window_->Click("Read Temp");
  EXPECT_TRUE(window_->AwaitLabel("0")) << "a card of its kind reads 0 by default";
  replay = Replay();
  EXPECT_NE(replay.find("1 divergence:\nat "), std::string::npos) << replay;
  EXPECT_TRUE(
      replay.ends_with(" s: the panel asked WDGReadTemp(2), which the recorded session "
                       "asked only 1 time (the last at line 9)\n"))
      << replay;
}

TEST(ReplayCheckTest, CardctlChecksARecordingWithTheLineOfItsProblem) {
  const TempFile good(Unique(L"good.jsonl"), kRecording);
  const Outcome checked = Cardctl("check " + good.Path());
  EXPECT_EQ(checked.exitCode, 0U) << checked.err;
  // After the three lines of the header's machine.
  EXPECT_TRUE(checked.out.ends_with("\n" + good.Path() +
                                    ": a recording of 3 cards, 7 calls of the window and 2 events "
                                    "of the cards over 8.000 s, for CARDSIM_REPLAY\n"))
      << checked.out;
  EXPECT_TRUE(checked.out.starts_with(good.Path() + ": made by the panel ")) << checked.out;

  const TempFile bad(Unique(L"bad.jsonl"),
                     std::string(kHeader) + R"({"op":"GetNumCards","thread":9,"call_us":10})");
  const Outcome refused = Cardctl("check " + bad.Path());
  EXPECT_EQ(refused.exitCode, 1U);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err, bad.Path() + ":2: the line needs 'return_us'\n");
}

}  // namespace
