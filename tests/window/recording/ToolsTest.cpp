// cardctl on a recording made through the real window: IrqPanel.exe from the recorder's folder on
// the simulated bank (as the maker's library), clicked through the input queue while cardctl
// raises interrupts and sets inputs. Its check, its summary, a copy whose last line is cut short,
// and a cut of its change-of-state part, replayed with that part's clicks.

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/window/cardctl/CardctlRun.h"
#include "tests/window/panel/Program.h"
#include "tests/window/panel/WindowQuery.h"
#include "tests/window/replay/ReplayedPanel.h"

namespace {

constexpr DWORD kExitMs = 30000;

// Nothing live: events come from cardctl.
constexpr const char* kBank = R"(
[[card]]
device_id = 0x1234
base = 0x280
name = "Generic"

[[card]]
device_id = 0x7A10
base = 0x2A0
name = "COS One"
)";

std::string ReadText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// The change-of-state part of the session: its inputs set by cardctl when `recorded`.
void DetectChangeOfState(const ReplayedPanel& window, bool recorded) {
  window.Choose(1);
  window.Click("Detect COS IRQs");
  Sleep(800);
  if (recorded) Cardctl("inputs 1 12 34 56");
  window.AwaitLabel("  12 34 56");
  window.Click("Abort IRQ Detect");
  window.AwaitLogEnd("IRQ request aborted.\r\n\r\n");
}

class RecordingToolsTest : public ::testing::Test {
 protected:
  void SetUp() override { SetEnvironmentVariableA("CARDSIM_CONTROL", channel_.c_str()); }
  void TearDown() override {
    for (const wchar_t* name :
         {L"CARDSIM_CONTROL", L"CARDSIM_SCENARIO", L"CARDREC_DRIVER_DIR", L"CARDREC_FILE"}) {
      SetEnvironmentVariableW(name, nullptr);
    }
    for (const std::string& path : {recording_, cutShort_, cut_}) DeleteFileA(path.c_str());
  }

  // Two interrupts counted and aborted, then the change-of-state part.
  void Record() {
    SetEnvironmentVariableW(L"CARDSIM_SCENARIO", Wide(bank_.Path()).c_str());
    SetEnvironmentVariableW(L"CARDREC_DRIVER_DIR", (ProgramFolder() + L"sim").c_str());
    SetEnvironmentVariableW(L"CARDREC_FILE", Wide(recording_).c_str());
    {
      Program panel(L"record\\IrqPanel.exe", L"");
      const ReplayedPanel window(panel.AwaitWindow("TALWDM Sample"));
      ASSERT_TRUE(window.Shown());
      window.Click("Detect Generic IRQs");
      Sleep(800);
      Cardctl("irq 0 1");
      Sleep(300);
      Cardctl("irq 0 1");
      window.AwaitLabel("2 IRQ(s) detected");
      window.Click("Abort IRQ Detect");
      window.AwaitLogEnd("IRQ request aborted.\r\n\r\n");
      DetectChangeOfState(window, true);
      window.Close();
      DWORD exitCode = 0;
      EXPECT_TRUE(panel.AwaitExit(kExitMs, exitCode));
    }
    SetEnvironmentVariableW(L"CARDREC_DRIVER_DIR", nullptr);
    SetEnvironmentVariableW(L"CARDREC_FILE", nullptr);
  }

  std::string channel_ = "recording-tools-" + std::to_string(GetCurrentProcessId());
  TempFile bank_{Unique(L"bank.toml"), kBank};
  std::string recording_ = TempFile::PathOf(Unique(L"session.jsonl"));
  std::string cutShort_ = TempFile::PathOf(Unique(L"cut-short.jsonl"));
  std::string cut_ = TempFile::PathOf(Unique(L"cut.jsonl"));
};

TEST_F(RecordingToolsTest, CheckSummaryAndCutOfARecordingOfTheWindowAndTheCutReplayed) {
  Record();
  const std::string recording = ReadText(recording_);
  ASSERT_FALSE(recording.empty());

  const Outcome check = Cardctl("check \"" + recording_ + "\"");
  EXPECT_EQ(check.exitCode, 0U) << check.err;
  EXPECT_NE(check.out.find(": a recording of 2 cards, "), std::string::npos) << check.out;

  const Outcome summary = Cardctl("summary \"" + recording_ + "\"");
  std::printf("%s", summary.out.c_str());
  EXPECT_EQ(summary.exitCode, 0U) << summary.err;
  EXPECT_NE(summary.out.find("\nGetNumCards answered 2\n"), std::string::npos) << summary.out;
  EXPECT_NE(summary.out.find("\ncard 0, generic (device ID 0x1234, \"Generic\"): 2 interrupts; "
                             "failed waits: 1 with error 995 (aborted)\n"),
            std::string::npos)
      << summary.out;
  EXPECT_NE(summary.out.find("\ncard 1, change of state, 1 group (device ID 0x7A10, \"COS "
                             "One\"): 1 interrupt, 3 bytes of inputs; failed waits: 1 with "
                             "error 995 (aborted)\n"),
            std::string::npos)
      << summary.out;

  // A crash in the middle of the last line: read up to the line before it, with a warning.
  WriteText(cutShort_, recording.substr(0, recording.size() - 10));
  const Outcome cutShort = Cardctl("check \"" + cutShort_ + "\"");
  EXPECT_EQ(cutShort.exitCode, 0U) << cutShort.err;
  EXPECT_NE(cutShort.out.find(": the last line is cut short; the recording ends at line "),
            std::string::npos)
      << cutShort.out;

  // From the choice of the change-of-state card to the end: the discovery and that part. The
  // choice is the session's first write, the card's acknowledgement as its view is shown.
  const std::size_t chosen = recording.find("\"op\":\"OutPortB\"");
  ASSERT_NE(chosen, std::string::npos);
  ASSERT_LT(chosen, recording.find("\"op\":\"COSWaitForIRQ\""));
  const std::size_t callAt = recording.find("\"call_us\":", chosen) + 10;
  const double from = std::stod(recording.substr(callAt, 20)) / 1e6 - 0.001;
  const Outcome cut =
      Cardctl("cut \"" + recording_ + "\" " + std::to_string(from) + " 100000 \"" + cut_ + "\"");
  std::printf("%s", cut.out.c_str());
  ASSERT_EQ(cut.exitCode, 0U) << cut.err;
  const std::string part = ReadText(cut_);
  EXPECT_EQ(part.find("\"op\":\"WaitForIRQ\""), std::string::npos) << part;
  EXPECT_NE(part.find("\"op\":\"COSWaitForIRQ\""), std::string::npos) << part;

  // The cut replayed: the same cards, the same bytes, no divergence.
  const TempFile replay(Unique(L"replay.toml"), "replay = '" + cut_ + "'\n");
  SetEnvironmentVariableW(L"CARDSIM_SCENARIO", Wide(replay.Path()).c_str());
  Program panel(L"IrqPanel.exe", L"");
  const ReplayedPanel window(panel.AwaitWindow("TALWDM Sample"));
  ASSERT_TRUE(window.Shown());
  DetectChangeOfState(window, false);
  const std::string replayed = Cardctl("replay").out;
  std::printf("%s", replayed.c_str());
  EXPECT_NE(replayed.find("\nno divergence"), std::string::npos) << replayed;
  window.Close();
  DWORD exitCode = 0;
  EXPECT_TRUE(panel.AwaitExit(kExitMs, exitCode));
}

// A wait that fails with 31 through the recorder is marked; the summary lists the mark and a cut
// around it holds the failed wait.
TEST_F(RecordingToolsTest, TheFirstWaitThatFailsIsMarkedListedAndCutAround) {
  const TempFile failing(Unique(L"failing.toml"), std::string(kBank) + R"(
[[card]]
device_id = 0x1234
base = 0x2C0
name = "Failing"
fail_wait_nth = 1
fail_wait_error = 31
)");
  SetEnvironmentVariableW(L"CARDSIM_SCENARIO", Wide(failing.Path()).c_str());
  SetEnvironmentVariableW(L"CARDREC_DRIVER_DIR", (ProgramFolder() + L"sim").c_str());
  SetEnvironmentVariableW(L"CARDREC_FILE", Wide(recording_).c_str());
  {
    Program panel(L"record\\IrqPanel.exe", L"");
    const ReplayedPanel window(panel.AwaitWindow("TALWDM Sample"));
    ASSERT_TRUE(window.Shown());
    window.Choose(2);
    window.Click("Detect Generic IRQs");
    window.AwaitLogEnd("Some error occurred in the driver. IRQ request aborted.\r\n\r\n");
    window.Close();
    DWORD exitCode = 0;
    EXPECT_TRUE(panel.AwaitExit(kExitMs, exitCode));
  }
  const Outcome summary = Cardctl("summary \"" + recording_ + "\"");
  EXPECT_EQ(summary.exitCode, 0U) << summary.err;
  const std::size_t mark = summary.out.find("\nmark 1 at ");
  ASSERT_NE(mark, std::string::npos) << summary.out;
  EXPECT_NE(summary.out.find("): the first wait to fail with error 31, of card 2\n", mark),
            std::string::npos)
      << summary.out;

  const Outcome cut = Cardctl("cut \"" + recording_ + "\" mark:1 -1s +1s \"" + cut_ + "\"");
  ASSERT_EQ(cut.exitCode, 0U) << cut.err;
  const std::string part = ReadText(cut_);
  EXPECT_NE(part.find(R"("card":2,"result":0,"lastError":31})"), std::string::npos) << part;
  EXPECT_NE(part.find(R"({"note":"mark 1: )"), std::string::npos) << part;
  EXPECT_EQ(Cardctl("cut \"" + recording_ + "\" mark:2 -1s +1s \"" + cut_ + "\"").err,
            recording_ + ": holds no mark 2 (cardctl summary lists its marks)\n");
}

// A 32-bit count must not overflow: 1431655766 groups are 4294967298 bytes, not 2.
TEST_F(RecordingToolsTest, AnOverflowingGroupCountIsAProblemOfItsLine) {
  const TempFile file(Unique(L"groups.jsonl"),
                      std::string(R"({"format":"irqpanel-recording","version":1,"started":"x"})") +
                          "\n" +
                          R"({"op":"COSWaitForIRQ","thread":1,"call_us":1,"return_us":2,"card":0,)"
                          R"("groups":1431655766,"result":1,"data":"1234"})" +
                          "\n");
  const Outcome check = Cardctl("check \"" + file.Path() + "\"");
  EXPECT_EQ(check.exitCode, 1U);
  EXPECT_EQ(check.err,
            file.Path() + ":2: 'data' holds 2 bytes; 'groups' says 4294967298 (3 a group)\n");
}

}  // namespace
