// The round trip through the real window: IrqPanel.exe driven through the input queue on the
// simulated bank, which the recorder loads as the maker's library; then the recording replayed
// with the same clicks, with one click more and with one fewer.

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/window/cardctl/CardctlRun.h"
#include "tests/window/panel/Program.h"
#include "tests/window/panel/WindowQuery.h"
#include "tests/window/replay/ReplayedPanel.h"

namespace {

constexpr DWORD kExitMs = 30000;

// Nothing live: events come from cardctl, the watchdog runs on its own.
constexpr const char* kBank = R"(
[[card]]
device_id = 0x1234
base = 0x280
name = "Generic"

[[card]]
device_id = 0x7A10
base = 0x2A0
name = "COS One"

[[card]]
device_id = 0x7B00
base = 0x300
name = "Watchdog"
temperature = 36.5
status = 0x1A3
)";

enum class Session { Recorded, Replayed, ReplayedWithAReadMore, ReplayedWithAReadFewer };

// What the window showed at the end of a run.
struct Shown {
  std::vector<std::string> logs;  // every card's
  bool temperatureShown = false;  // "36.5" after "Read Temp"
  bool statusShown = false;       // "1A3" after "Read Status"
  std::string replay;             // cardctl replay, before the close
};

std::wstring ProgramFolder() {
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring folder(self);
  folder.resize(folder.find_last_of(L"\\/") + 1);
  return folder;
}

// One session, as a person would click it; in the recorded run cardctl raises what the cards do.
Shown Drive(Session run, const std::wstring& program) {
  Shown shown;
  Program panel(program, L"");
  const ReplayedPanel window(panel.AwaitWindow("TALWDM Sample"));
  if (!window.Shown()) return shown;
  const bool recorded = run == Session::Recorded;

  window.Click("Detect Generic IRQs");
  Sleep(800);
  if (recorded) {
    Cardctl("irq 0 1");
    Sleep(300);
    Cardctl("irq 0 1");
  }
  window.AwaitLabel("2 IRQ(s) detected");
  window.Click("Abort IRQ Detect");
  window.AwaitLogEnd("IRQ request aborted.\r\n\r\n");

  window.Choose(1);
  window.Click("Detect COS IRQs");
  Sleep(800);
  if (recorded) Cardctl("inputs 1 12 34 56");
  window.AwaitLabel("  12 34 56");
  window.Click("Abort IRQ Detect");
  window.AwaitLogEnd("IRQ request aborted.\r\n\r\n");

  window.Choose(0);
  if (recorded) Cardctl("fail 0 31");
  window.Click("Detect Generic IRQs");
  window.AwaitLogEnd("Some error occurred in the driver. IRQ request aborted.\r\n\r\n");

  window.Choose(2);
  window.Click("Test Watchdog Timing");
  window.AwaitLogEnd("Watchdog timed out.\r\n\r\n");
  if (run != Session::ReplayedWithAReadFewer) {
    window.Click("Read Temp");
    shown.temperatureShown = window.AwaitLabel("36.5");
  }
  window.Click("Read Status");
  shown.statusShown = window.AwaitLabel("1A3");
  if (run == Session::ReplayedWithAReadMore) {
    window.Click("Read Status");
    window.AwaitLabel("00");
  }

  for (int card = 0; card < 3; ++card) {
    window.Choose(card);
    shown.logs.push_back(window.Log());
  }
  if (!recorded) shown.replay = Cardctl("replay").out;
  window.Close();
  DWORD exitCode = 0;
  panel.AwaitExit(kExitMs, exitCode);
  return shown;
}

std::string ReadText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

class RoundTripTest : public ::testing::Test {
 protected:
  void SetUp() override { SetEnvironmentVariableA("CARDSIM_CONTROL", channel_.c_str()); }
  void TearDown() override {
    for (const wchar_t* name :
         {L"CARDSIM_CONTROL", L"CARDSIM_SCENARIO", L"CARDREC_DRIVER_DIR", L"CARDREC_FILE"}) {
      SetEnvironmentVariableW(name, nullptr);
    }
  }

  Shown Record() {
    SetEnvironmentVariableW(L"CARDSIM_SCENARIO", Wide(bank_.Path()).c_str());
    SetEnvironmentVariableW(L"CARDREC_DRIVER_DIR", (ProgramFolder() + L"sim").c_str());
    SetEnvironmentVariableW(L"CARDREC_FILE", Wide(recording_).c_str());
    Shown shown = Drive(Session::Recorded, L"record\\IrqPanel.exe");
    SetEnvironmentVariableW(L"CARDREC_DRIVER_DIR", nullptr);
    SetEnvironmentVariableW(L"CARDREC_FILE", nullptr);
    return shown;
  }

  Shown Replay(Session run) {
    SetEnvironmentVariableW(L"CARDSIM_SCENARIO", Wide(replay_.Path()).c_str());
    return Drive(run, L"IrqPanel.exe");
  }

  std::string channel_ = "round-trip-" + std::to_string(GetCurrentProcessId());
  TempFile bank_{Unique(L"bank.toml"), kBank};
  std::string recording_ = TempFile::PathOf(Unique(L"session.jsonl"));
  TempFile replay_{Unique(L"replay.toml"), "replay = '" + recording_ + "'\n"};
};

TEST_F(RoundTripTest, TheSameClicksShowWhatTheRecordedRunShowedAndAClickMoreOrFewerDiverges) {
  const Shown recorded = Record();
  const std::string recording = ReadText(recording_);
  // The first lines, for a person reading the test's output.
  std::size_t end = 0;
  for (int line = 0; line < 4 && end != std::string::npos; ++line)
    end = recording.find('\n', end + 1);
  std::printf("%s\n", recording.substr(0, end).c_str());
  ASSERT_EQ(recorded.logs.size(), 3U);
  EXPECT_TRUE(recorded.temperatureShown);
  EXPECT_TRUE(recorded.statusShown);

  const Shown replayed = Replay(Session::Replayed);
  EXPECT_EQ(replayed.logs, recorded.logs);
  EXPECT_TRUE(replayed.temperatureShown);
  EXPECT_TRUE(replayed.statusShown);
  EXPECT_TRUE(replayed.replay.ends_with("\nno divergence\n")) << replayed.replay;

  const Shown oneMore = Replay(Session::ReplayedWithAReadMore);
  const std::size_t divergence = oneMore.replay.find("1 divergence:\nat ");
  EXPECT_NE(divergence, std::string::npos) << oneMore.replay;
  EXPECT_NE(oneMore.replay.find(" s: asked WDGReadStatus(2), which the recording does not hold "),
            std::string::npos)
      << oneMore.replay;
  std::printf("%s", oneMore.replay.c_str());

  const Shown oneFewer = Replay(Session::ReplayedWithAReadFewer);
  EXPECT_TRUE(oneFewer.statusShown) << "the status read is answered from the recording";
  EXPECT_NE(oneFewer.replay.find("1 divergence:\nat "), std::string::npos) << oneFewer.replay;
  EXPECT_NE(oneFewer.replay.find(" s: asked WDGReadStatus(2), which the recording holds at line "),
            std::string::npos)
      << oneFewer.replay;
  EXPECT_NE(oneFewer.replay.find("; it holds 1 call before it that were not asked, the first "
                                 "WDGReadTemp(2) (line "),
            std::string::npos)
      << oneFewer.replay;
  std::printf("%s", oneFewer.replay.c_str());
  DeleteFileW(Wide(recording_).c_str());
}

}  // namespace
