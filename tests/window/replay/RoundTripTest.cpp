// The round trip through the real window: IrqPanel.exe driven through the input queue on the
// simulated bank, which the recorder loads as the maker's library; then the recording replayed
// with the same clicks at the recorded pace, slower, and with the first click late; and with
// one click more and one fewer.

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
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
device_id = 0x7A20
base = 0x2C0
name = "COS Two"

[[card]]
device_id = 0x7B00
base = 0x300
name = "Watchdog"
temperature = 36.5
status = 0x1A3
)";

// Which clicks a run makes: those of the recorded session, or one "Read Status" more, or one
// "Read Temp" fewer.
enum class Clicks { AsRecorded, AReadMore, AReadFewer };

// When a run clicks: after what it awaits, this long before every click, and this long more
// before the first.
struct Pace {
  const char* name;
  DWORD beforeEveryClickMs = 0;
  DWORD beforeFirstClickMs = 0;
};

// What the window showed at the end of a run.
struct Shown {
  std::vector<std::string> logs;     // every card's
  std::vector<std::string> labels;   // every card's labels, that card selected
  std::vector<std::string> awaited;  // the labels and read-outs the run waited for, as seen
  Outcome replay;                    // cardctl replay, before the close
};

// One session, as a person would click it; in the recorded run cardctl raises what the cards do.
class Session {
 public:
  Session(const ReplayedPanel& window, bool recorded, Pace pace)
      : window_(window), recorded_(recorded), pace_(pace) {}

  void Click(const std::string& button) {
    Sleep(pace_.beforeEveryClickMs + (clicks_++ == 0 ? pace_.beforeFirstClickMs : 0));
    window_.Click(button);
  }
  void Cardctl(const std::string& command) const {
    if (recorded_) {
      EXPECT_EQ(::Cardctl(command).exitCode, 0U) << command;
    }
  }
  void Await(const std::string& label, Shown& shown) const {
    shown.awaited.push_back(window_.AwaitLabel(label) ? label : "no " + label);
  }

 private:
  const ReplayedPanel& window_;
  bool recorded_;
  Pace pace_;
  int clicks_ = 0;
};

Shown Drive(const std::wstring& program, bool recorded, Pace pace, Clicks clicks) {
  Shown shown;
  Program panel(program, L"");
  const ReplayedPanel window(panel.AwaitWindow("TALWDM Sample"));
  if (!window.Shown()) return shown;
  Session session(window, recorded, pace);

  // Generic counting: five interrupts as fast as the worker waits again.
  session.Click("Detect Generic IRQs");
  session.Cardctl("irq 0 5");
  session.Await("5 IRQ(s) detected", shown);
  session.Click("Abort IRQ Detect");
  window.AwaitLogEnd("IRQ request aborted.\r\n\r\n");

  // Change of state on two groups.
  window.Choose(1);
  session.Click("Detect COS IRQs");
  session.Cardctl("inputs 1 12 34 56 AB CD EF");
  session.Await("  12 34 56  AB CD EF", shown);
  session.Click("Abort IRQ Detect");
  window.AwaitLogEnd("IRQ request aborted.\r\n\r\n");

  // A wait the driver fails.
  window.Choose(0);
  session.Cardctl("fail 0 31");
  session.Click("Detect Generic IRQs");
  window.AwaitLogEnd("Some error occurred in the driver. IRQ request aborted.\r\n\r\n");

  // The watchdog: a timing test that times out early, one cancelled, the two read-outs.
  window.Choose(2);
  session.Click("Test Watchdog Timing");
  window.AwaitLogEnd("Petting watchdog, pet 1 of 3...\r\n\r\n");
  session.Cardctl("expire 2");
  window.AwaitLogEnd("Watchdog timed out early!\r\n\r\n");
  session.Click("Test Watchdog Timing");
  window.AwaitLogEnd("Waiting for timeout...\r\n\r\n");
  session.Click("Cancel Watchdog Timing");
  window.AwaitLogEnd("Watchdog timing cancelled.\r\n\r\n");
  if (clicks != Clicks::AReadFewer) {
    session.Click("Read Temp");
    session.Await("36.5", shown);
  }
  session.Click("Read Status");
  session.Await("1A3", shown);
  if (clicks == Clicks::AReadMore) {
    session.Click("Read Status");
    window.AwaitLabel("00");
  }

  for (int card = 0; card < 3; ++card) {
    window.Choose(card);
    shown.logs.push_back(window.Log());
    shown.labels.push_back(window.Labels());
  }
  if (!recorded) shown.replay = Cardctl("replay");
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

// A log's messages, each ended by "\r\n\r\n".
std::vector<std::string> MessagesOf(const std::string& log) {
  std::vector<std::string> messages;
  for (std::size_t start = 0; start < log.size();) {
    const std::size_t end = std::min(log.find("\r\n\r\n", start), log.size());
    messages.push_back(log.substr(start, end - start));
    start = end + 4;
  }
  return messages;
}

// How many lines of the logs were compared, and which of them differ.
void PrintComparison(const Pace& pace, const Shown& recorded, const Shown& replayed) {
  std::size_t lines = 0;
  std::size_t differing = 0;
  for (std::size_t card = 0; card < recorded.logs.size() && card < replayed.logs.size(); ++card) {
    const std::vector<std::string> was = MessagesOf(recorded.logs[card]);
    const std::vector<std::string> is = MessagesOf(replayed.logs[card]);
    for (std::size_t line = 0; line < std::max(was.size(), is.size()); ++line) {
      const std::string left = line < was.size() ? was[line] : "(none)";
      const std::string right = line < is.size() ? is[line] : "(none)";
      ++lines;
      if (left != right) {
        ++differing;
        std::printf("%s: card %zu: recorded '%s', replayed '%s'\n", pace.name, card, left.c_str(),
                    right.c_str());
      }
    }
  }
  std::printf("%s: %zu log lines compared, %zu differ\n", pace.name, lines, differing);
}

class RoundTripTest : public ::testing::Test {
 protected:
  void SetUp() override { SetEnvironmentVariableA("CARDSIM_CONTROL", channel_.c_str()); }
  void TearDown() override {
    for (const wchar_t* name : {L"CARDSIM_CONTROL", L"CARDSIM_SCENARIO", L"CARDREC_DRIVER_DIR",
                                L"CARDREC_FILE", L"CARDSIM_REPLAY_REPORT"}) {
      SetEnvironmentVariableW(name, nullptr);
    }
    DeleteFileW(Wide(recording_).c_str());
    DeleteFileW(Wide(report_).c_str());
  }

  Shown Record() {
    SetEnvironmentVariableW(L"CARDSIM_SCENARIO", Wide(bank_.Path()).c_str());
    SetEnvironmentVariableW(L"CARDREC_DRIVER_DIR", (ProgramFolder() + L"sim").c_str());
    SetEnvironmentVariableW(L"CARDREC_FILE", Wide(recording_).c_str());
    Shown shown = Drive(L"record\\IrqPanel.exe", true, {"recorded"}, Clicks::AsRecorded);
    SetEnvironmentVariableW(L"CARDREC_DRIVER_DIR", nullptr);
    SetEnvironmentVariableW(L"CARDREC_FILE", nullptr);
    return shown;
  }

  // A replay, and the verdict the bank left at the panel's end.
  Shown Replay(Pace pace, Clicks clicks, std::string& verdict) {
    SetEnvironmentVariableW(L"CARDSIM_SCENARIO", Wide(replay_.Path()).c_str());
    SetEnvironmentVariableW(L"CARDSIM_REPLAY_REPORT", Wide(report_).c_str());
    DeleteFileW(Wide(report_).c_str());
    Shown shown = Drive(L"IrqPanel.exe", false, pace, clicks);
    verdict = ReadText(report_);
    return shown;
  }

  std::string channel_ = "round-trip-" + std::to_string(GetCurrentProcessId());
  TempFile bank_{Unique(L"bank.toml"), kBank};
  std::string recording_ = TempFile::PathOf(Unique(L"session.jsonl"));
  std::string report_ = TempFile::PathOf(Unique(L"verdict.txt"));
  TempFile replay_{Unique(L"replay.toml"), "replay = '" + recording_ + "'\n"};
};

TEST_F(RoundTripTest, TheSameClicksAtAnyPaceShowWhatTheRecordedRunShowedAndAClickMoreOrFewer) {
  const Shown recorded = Record();
  ASSERT_EQ(recorded.logs.size(), 3U);
  const std::vector<std::string> awaited = {"5 IRQ(s) detected", "  12 34 56  AB CD EF", "36.5",
                                            "1A3"};
  ASSERT_EQ(recorded.awaited, awaited);
  // The generic card's waits, for a person reading the test's output: how close they came.
  std::istringstream lines(ReadText(recording_));
  for (std::string line; std::getline(lines, line);) {
    if (line.find(R"("op":"WaitForIRQ")") != std::string::npos) std::printf("%s\n", line.c_str());
  }

  const Pace paces[] = {{"at the recorded pace"},
                        {"with 1.5 s more before every click", 1500, 0},
                        {"with the first click 5 s late", 0, 5000}};
  for (const Pace& pace : paces) {
    SCOPED_TRACE(pace.name);
    std::string verdict;
    const Shown replayed = Replay(pace, Clicks::AsRecorded, verdict);
    PrintComparison(pace, recorded, replayed);
    EXPECT_EQ(replayed.logs, recorded.logs);
    EXPECT_EQ(replayed.labels, recorded.labels);
    EXPECT_EQ(replayed.awaited, awaited);
    EXPECT_TRUE(replayed.replay.out.ends_with("\nno divergence\n")) << replayed.replay.out;
    EXPECT_EQ(replayed.replay.exitCode, 0U);
    EXPECT_TRUE(verdict.ends_with("\nno divergence\n")) << verdict;
  }

  std::string verdict;
  const Shown oneMore = Replay(paces[0], Clicks::AReadMore, verdict);
  EXPECT_NE(oneMore.replay.out.find("\n1 divergence:\nat "), std::string::npos)
      << oneMore.replay.out;
  EXPECT_NE(oneMore.replay.out.find(" s: the panel asked WDGReadStatus(2), which the recorded "
                                    "session asked only 1 time (the last at line "),
            std::string::npos)
      << oneMore.replay.out;
  EXPECT_EQ(oneMore.replay.exitCode, 1U);
  std::printf("one Read Status more:\n%s", oneMore.replay.out.c_str());

  const Shown oneFewer = Replay(paces[0], Clicks::AReadFewer, verdict);
  EXPECT_TRUE(oneFewer.replay.out.ends_with("\nno divergence\n"))
      << "the read not made is a divergence once the panel is gone";
  EXPECT_NE(verdict.find("\n1 divergence:\nthe panel did not ask WDGReadTemp(2) (line "),
            std::string::npos)
      << verdict;
  std::printf("one Read Temp fewer, the verdict at the end:\n%s", verdict.c_str());
}

}  // namespace
