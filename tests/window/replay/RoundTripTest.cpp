// The round trip through the real window: IrqPanel.exe driven through the input queue on the
// simulated bank, which the recorder loads as the maker's library; then the recording replayed
// with the same clicks at the recorded pace, slower, and with the first click late; and with
// one click more and one fewer. Three sessions: every card, a refused second click with the
// interrupts that follow each click, and a change-of-state card acknowledged at each refresh.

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

// Which clicks a run makes: those of the recorded session, or one click more (a session's
// `more`), or one fewer (its `fewer`).
enum class Clicks { AsRecorded, OneMore, OneFewer };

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
  Session(const ReplayedPanel& window, bool recorded, Pace pace, Clicks clicks, Shown& shown)
      : window_(window), recorded_(recorded), pace_(pace), clicks_(clicks), shown_(shown) {}

  void Click(const std::string& button) {
    Sleep(pace_.beforeEveryClickMs + (clicked_++ == 0 ? pace_.beforeFirstClickMs : 0));
    window_.Click(button);
  }
  // A click this run makes only with one more, or leaves out with one fewer.
  bool More() const { return clicks_ == Clicks::OneMore; }
  bool Fewer() const { return clicks_ == Clicks::OneFewer; }
  void Cardctl(const std::string& command) const {
    if (recorded_) {
      EXPECT_EQ(::Cardctl(command).exitCode, 0U) << command;
    }
  }
  void Await(const std::string& label) const {
    shown_.awaited.push_back(window_.AwaitLabel(label) ? label : "no " + label);
  }
  const ReplayedPanel& Window() const { return window_; }

 private:
  const ReplayedPanel& window_;
  bool recorded_;
  Pace pace_;
  Clicks clicks_;
  Shown& shown_;
  int clicked_ = 0;
};

using Script = void (*)(Session& session);

// Every card of the bank: generic counting with five interrupts, change-of-state bytes on two
// groups, a wait the driver fails, a watchdog timing test that times out early and one
// cancelled, and the two read-outs; one "Read Status" more, or one "Read Temp" fewer.
void EveryCard(Session& session) {
  const ReplayedPanel& window = session.Window();
  session.Click("Detect Generic IRQs");
  session.Cardctl("irq 0 5");
  session.Await("5 IRQ(s) detected");
  session.Click("Abort IRQ Detect");
  window.AwaitLogEnd("IRQ request aborted.\r\n\r\n");

  window.Choose(1);
  session.Click("Detect COS IRQs");
  session.Cardctl("inputs 1 12 34 56 AB CD EF");
  session.Await("  12 34 56  AB CD EF");
  session.Click("Abort IRQ Detect");
  window.AwaitLogEnd("IRQ request aborted.\r\n\r\n");

  window.Choose(0);
  session.Cardctl("fail 0 31");
  session.Click("Detect Generic IRQs");
  window.AwaitLogEnd("Some error occurred in the driver. IRQ request aborted.\r\n\r\n");

  window.Choose(2);
  session.Click("Test Watchdog Timing");
  window.AwaitLogEnd("Petting watchdog, pet 1 of 3...\r\n\r\n");
  session.Cardctl("expire 2");
  window.AwaitLogEnd("Watchdog timed out early!\r\n\r\n");
  session.Click("Test Watchdog Timing");
  window.AwaitLogEnd("Waiting for timeout...\r\n\r\n");
  session.Click("Cancel Watchdog Timing");
  window.AwaitLogEnd("Watchdog timing cancelled.\r\n\r\n");
  if (!session.Fewer()) {
    session.Click("Read Temp");
    session.Await("36.5");
  }
  session.Click("Read Status");
  session.Await("1A3");
  if (session.More()) {
    session.Click("Read Status");
    window.AwaitLabel("00");
  }
}

// "Detect Generic IRQs" clicked twice: the second request refused while the first is pending.
// Two interrupts just after the first click and one just after the second, so the third wait's
// answer follows the second click; one fewer leaves the second click out.
void RefusedSecondClick(Session& session) {
  const ReplayedPanel& window = session.Window();
  session.Click("Detect Generic IRQs");
  session.Cardctl("irq 0 2");
  session.Await("2 IRQ(s) detected");
  if (!session.Fewer()) {
    session.Click("Detect Generic IRQs");
    window.AwaitLogEnd(
        "Error: this card already has a pending IRQ request. IRQ request aborted.\r\n\r\n");
    session.Cardctl("irq 0 1");
    session.Await("3 IRQ(s) detected");
  }
  session.Click("Abort IRQ Detect");
  window.AwaitLogEnd("Aborting IRQ detection...\r\n\r\nIRQ request aborted.\r\n\r\n");
}

// Inputs changed three times on the change-of-state card while it is selected, so the panel
// acknowledges at each refresh; one fewer leaves out the click that starts the wait.
void ChangeOfState(Session& session) {
  const ReplayedPanel& window = session.Window();
  window.Choose(1);
  if (!session.Fewer()) session.Click("Detect COS IRQs");
  session.Cardctl("inputs 1 01 02 03 04 05 06");
  session.Cardctl("inputs 1 11 22 33 44 55 66");
  session.Cardctl("inputs 1 12 34 56 AB CD EF");
  if (!session.Fewer()) session.Await("  12 34 56  AB CD EF");
  session.Click("Abort IRQ Detect");
  if (!session.Fewer()) window.AwaitLogEnd("IRQ request aborted.\r\n\r\n");
}

Shown Drive(const std::wstring& program, bool recorded, Pace pace, Clicks clicks, Script script) {
  Shown shown;
  Program panel(program, L"");
  const ReplayedPanel window(panel.AwaitWindow("TALWDM Sample"));
  if (!window.Shown()) return shown;
  Session session(window, recorded, pace, clicks, shown);
  script(session);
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

  Shown Record(Script script) {
    SetEnvironmentVariableW(L"CARDSIM_SCENARIO", Wide(bank_.Path()).c_str());
    SetEnvironmentVariableW(L"CARDREC_DRIVER_DIR", (ProgramFolder() + L"sim").c_str());
    SetEnvironmentVariableW(L"CARDREC_FILE", Wide(recording_).c_str());
    Shown shown = Drive(L"record\\IrqPanel.exe", true, {"recorded"}, Clicks::AsRecorded, script);
    SetEnvironmentVariableW(L"CARDREC_DRIVER_DIR", nullptr);
    SetEnvironmentVariableW(L"CARDREC_FILE", nullptr);
    return shown;
  }

  // A replay, and the verdict the bank left at the panel's end.
  Shown Replay(Script script, Pace pace, Clicks clicks, std::string& verdict) {
    SetEnvironmentVariableW(L"CARDSIM_SCENARIO", Wide(replay_.Path()).c_str());
    SetEnvironmentVariableW(L"CARDSIM_REPLAY_REPORT", Wide(report_).c_str());
    DeleteFileW(Wide(report_).c_str());
    Shown shown = Drive(L"IrqPanel.exe", false, pace, clicks, script);
    verdict = ReadText(report_);
    return shown;
  }

  // The recorded session replayed at each pace with the same clicks: every log, label and
  // read-out as recorded, and no divergence, while it runs and at its end.
  void ReplayAtEachPace(Script script, const Shown& recorded, std::initializer_list<Pace> paces) {
    for (const Pace& pace : paces) {
      SCOPED_TRACE(pace.name);
      std::string verdict;
      const Shown replayed = Replay(script, pace, Clicks::AsRecorded, verdict);
      PrintComparison(pace, recorded, replayed);
      EXPECT_EQ(replayed.logs, recorded.logs);
      EXPECT_EQ(replayed.labels, recorded.labels);
      EXPECT_EQ(replayed.awaited, recorded.awaited);
      EXPECT_NE(replayed.replay.out.find("\nno divergence"), std::string::npos)
          << replayed.replay.out;
      EXPECT_EQ(replayed.replay.exitCode, 0U);
      EXPECT_TRUE(verdict.ends_with("\nno divergence\n")) << verdict;
    }
  }

  std::string channel_ = "round-trip-" + std::to_string(GetCurrentProcessId());
  TempFile bank_{Unique(L"bank.toml"), kBank};
  std::string recording_ = TempFile::PathOf(Unique(L"session.jsonl"));
  std::string report_ = TempFile::PathOf(Unique(L"verdict.txt"));
  TempFile replay_{Unique(L"replay.toml"), "replay = '" + recording_ + "'\n"};
};

TEST_F(RoundTripTest, TheSameClicksAtAnyPaceShowWhatTheRecordedRunShowedAndAClickMoreOrFewer) {
  const Shown recorded = Record(EveryCard);
  ASSERT_EQ(recorded.logs.size(), 3U);
  const std::vector<std::string> awaited = {"5 IRQ(s) detected", "  12 34 56  AB CD EF", "36.5",
                                            "1A3"};
  ASSERT_EQ(recorded.awaited, awaited);
  // The generic card's waits, for a person reading the test's output: how close they came.
  std::istringstream lines(ReadText(recording_));
  for (std::string line; std::getline(lines, line);) {
    if (line.find(R"("op":"WaitForIRQ")") != std::string::npos) std::printf("%s\n", line.c_str());
  }
  ReplayAtEachPace(EveryCard, recorded,
                   {{"at the recorded pace"},
                    {"with 1.5 s more before every click", 1500, 0},
                    {"with the first click 5 s late", 0, 5000}});

  std::string verdict;
  const Shown oneMore = Replay(EveryCard, {"at the recorded pace"}, Clicks::OneMore, verdict);
  EXPECT_NE(oneMore.replay.out.find("\n1 divergence:\nat "), std::string::npos)
      << oneMore.replay.out;
  EXPECT_NE(oneMore.replay.out.find(" s: the panel asked WDGReadStatus(2), which the recorded "
                                    "session asked only 1 time (the last at line "),
            std::string::npos)
      << oneMore.replay.out;
  EXPECT_EQ(oneMore.replay.exitCode, 1U);
  std::printf("one Read Status more:\n%s", oneMore.replay.out.c_str());

  const Shown oneFewer = Replay(EveryCard, {"at the recorded pace"}, Clicks::OneFewer, verdict);
  EXPECT_NE(oneFewer.replay.out.find("\nno divergence so far, "), std::string::npos)
      << "the read not made is a divergence once the panel is gone";
  EXPECT_NE(verdict.find("\n1 divergence:\nthe panel did not ask WDGReadTemp(2) (line "),
            std::string::npos)
      << verdict;
  std::printf("one Read Temp fewer, the verdict at the end:\n%s", verdict.c_str());
}

// The paces of the shorter sessions, 5 s more before every click among them.
const std::initializer_list<Pace> kShortSessionPaces = {
    {"at the recorded pace"},
    {"with 1.5 s more before every click", 1500, 0},
    {"with 5 s more before every click", 5000, 0},
    {"with the first click 10 s late", 0, 10000}};

TEST_F(RoundTripTest, ARefusedSecondClickAndTheInterruptsAfterEachClickReplayAtAnyPace) {
  const Shown recorded = Record(RefusedSecondClick);
  ASSERT_EQ(recorded.awaited, (std::vector<std::string>{"2 IRQ(s) detected", "3 IRQ(s) detected"}));
  ReplayAtEachPace(RefusedSecondClick, recorded, kShortSessionPaces);

  // Without the second click, the third interrupt waits for it until the abort.
  std::string verdict;
  const Shown oneFewer =
      Replay(RefusedSecondClick, {"at the recorded pace"}, Clicks::OneFewer, verdict);
  std::printf("the second click left out:\n%sthe verdict at the end:\n%s",
              oneFewer.replay.out.c_str(), verdict.c_str());
  EXPECT_EQ(oneFewer.replay.exitCode, 1U);
  EXPECT_NE(oneFewer.replay.out.find("the panel aborted WaitForIRQ(0) (line "), std::string::npos)
      << oneFewer.replay.out;
  EXPECT_NE(oneFewer.replay.out.find(", and this one waited for the panel to begin WaitForIRQ(0) "
                                     "(line "),
            std::string::npos)
      << oneFewer.replay.out;
  EXPECT_NE(verdict.find("\nthe panel met no refusal of WaitForIRQ(0) (line "), std::string::npos)
      << verdict;
  EXPECT_NE(verdict.find(" followed\n"), std::string::npos) << verdict;
}

TEST_F(RoundTripTest, AChangeOfStateSessionReplaysAtAnyPaceHoweverOftenThePanelAcknowledges) {
  const Shown recorded = Record(ChangeOfState);
  ASSERT_EQ(recorded.awaited, std::vector<std::string>{"  12 34 56  AB CD EF"});
  ReplayAtEachPace(ChangeOfState, recorded, kShortSessionPaces);

  std::string verdict;
  const Shown oneFewer = Replay(ChangeOfState, {"at the recorded pace"}, Clicks::OneFewer, verdict);
  std::printf("the click that starts the wait left out, the verdict at the end:\n%s",
              verdict.c_str());
  EXPECT_NE(verdict.find("COSWaitForIRQ(1, 2) never begun"), std::string::npos) << verdict;
}

}  // namespace
