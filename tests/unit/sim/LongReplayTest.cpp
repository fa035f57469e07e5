// A replay of a long recording, over several of the reader's pieces: its verdict counts every
// recorded call.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "driver/TALWDM.h"
#include "sim/Bank.h"
#include "sim/CardSimControl.h"
#include "tests/support/BankClock.h"
#include "tests/unit/sim/RecordingText.h"
#include "tests/unit/sim/ReplayReport.h"

namespace {

// The replay reads on in the calling thread, under the bank's mutex: there is no thread of its
// own for TSan to watch, and its ten-fold slowdown over these hundreds of thousands of calls took
// minutes on CI's two cores. The native and ASan runs cover them.
class LongReplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "no thread of the replay's own to watch, and minutes under TSan";
#endif
  }
};

constexpr int kWatchdog = 0;
// Over several of the reader's pieces.
constexpr int kTemperatures = 150'000;

std::string Discovery() {
  return RecordingOf({CallLine("GetNumCards", 0.01, 0.012, R"("result":1)"),
                      QueryLine(kWatchdog, 0x7B00, 0x300, "Watchdog")});
}

std::string Temperature(int k) {
  return CallLine("WDGReadTemp", 1 + k * 0.01, 1 + k * 0.01,
                  R"("card":0,"result":)" + std::to_string(k) + ".5");
}

std::string Status(int k) {
  return CallLine("WDGReadStatus", 1 + k * 0.01, 1 + k * 0.01, R"("card":0,"result":5)");
}

// The panel's readings of the first `count` temperatures: how many differ from the recorded.
int DifferingTemperatures(int count) {
  int differing = 0;
  for (int k = 0; k < count; ++k) differing += WDGReadTemp(kWatchdog) != k + 0.5 ? 1 : 0;
  return differing;
}

TEST_F(LongReplayTest, EveryCallIsAnsweredAsRecordedAndEveryUnmadeOneCounted) {
  // Every other reading of the temperature came with a status the panel no longer asks.
  std::string text = Discovery();
  for (int k = 0; k < kTemperatures; ++k) {
    text += Temperature(k) + "\n";
    if (k % 2 == 0) {
      text +=
          CallLine("WDGReadStatus", 1 + k * 0.01, 1 + k * 0.01, R"("card":0,"result":5)") + "\n";
    }
  }
  const TextFile recording("long.jsonl", text);
  ASSERT_EQ(cardsim::LoadScenarioText("replay = '" + recording.Path() + "'\n"), "");
  const BankClock clock;
  EXPECT_EQ(GetNumCards(), 1U);
  int differing = 0;
  for (int k = 0; k < kTemperatures; ++k) differing += WDGReadTemp(kWatchdog) != k + 0.5 ? 1 : 0;
  EXPECT_EQ(differing, 0);

  const std::vector<std::string> report = FinalReplayReport();
  const auto count = std::find(report.begin(), report.end(), "75,001 divergences:");
  ASSERT_NE(count, report.end()) << "the query and every status";
  ASSERT_EQ(report.end() - count, 3);
  EXPECT_EQ(*(count + 1),
            "the panel did not ask QueryCardInfo(0) (line 3), which the recorded session asked at "
            "0.000 s");
  EXPECT_EQ(*(count + 2),
            "card 0: 75,000 recorded WDGReadStatus(0) never asked, 0.001 s to 1.501 s, lines 5 to "
            "225,002");
}

// The verdict reads the recording to its end: a recorded call the panel never made, far past
// what the replay has read, is still one.
TEST_F(LongReplayTest, TheCallsNeverMadeToTheRecordingsEndAreCounted) {
  std::string text = Discovery();
  for (int k = 0; k < kTemperatures; ++k) text += Temperature(k) + "\n";
  const TextFile recording("unmade.jsonl", text);
  ASSERT_EQ(cardsim::LoadScenarioText("replay = '" + recording.Path() + "'\n"), "");
  const BankClock clock;
  EXPECT_EQ(GetNumCards(), 1U);
  EXPECT_EQ(DifferingTemperatures(10), 0);
  const std::vector<std::string> report = FinalReplayReport();
  const auto count = std::find(report.begin(), report.end(), "149,991 divergences:");
  ASSERT_NE(count, report.end());
  ASSERT_EQ(report.end() - count, 3);
  EXPECT_EQ(*(count + 2),
            "card 0: 149,990 recorded WDGReadTemp(0) never asked, 0.001 s to 1.501 s, lines 14 to "
            "150,003");
}

// A replay holds a bounded window of its recording: the calls the panel falls far behind on are
// passed as they are read, each a divergence, and counted all the same.
TEST_F(LongReplayTest, CallsFarBehindThePanelArePassedAndCounted) {
  constexpr int kMany = 300'000;
  std::string text = Discovery();
  for (int k = 0; k < kMany; ++k) text += Temperature(k) + "\n" + Status(k) + "\n";
  const TextFile recording("behind.jsonl", text);
  ASSERT_EQ(cardsim::LoadScenarioText("replay = '" + recording.Path() + "'\n"), "");
  const BankClock clock;
  EXPECT_EQ(GetNumCards(), 1U);
  EXPECT_EQ(DifferingTemperatures(kMany), 0);
  const std::vector<std::string> described = cardsim::DescribeReplay();
  EXPECT_EQ(std::find(described.begin(), described.end(), "no divergence so far"), described.end());
  EXPECT_TRUE(std::any_of(described.begin(), described.end(), [](const std::string& line) {
    return line.find("recorded WDGReadStatus(0) never asked") != std::string::npos;
  })) << "passed before the panel is gone";

  const std::vector<std::string> report = FinalReplayReport();
  const auto count = std::find(report.begin(), report.end(), "300,001 divergences:");
  ASSERT_NE(count, report.end());
  ASSERT_EQ(report.end() - count, 3);
  EXPECT_EQ((count + 2)->rfind("card 0: 300,000 recorded WDGReadStatus(0) never asked, ", 0), 0U)
      << *(count + 2);
}

// The panel's own timer pets past the recorded pets as long as the person takes, which is no
// divergence: the replay reads on for them no further than its window, and passes nothing the
// panel has still to ask.
TEST_F(LongReplayTest, PetsBeyondTheRecordedPassNoCallStillToCome) {
  constexpr int kMany = 400'000;
  std::string text = Discovery();
  text += CallLine("WDGPet", 0.5, 0.5, R"("card":0,"result":1)") + "\n";
  for (int k = 0; k < kMany; ++k) text += Temperature(k) + "\n";
  const TextFile recording("pets.jsonl", text);
  ASSERT_EQ(cardsim::LoadScenarioText("replay = '" + recording.Path() + "'\n"), "");
  const BankClock clock;
  EXPECT_EQ(GetNumCards(), 1U);
  for (int pet = 0; pet < 1000; ++pet) WDGPet(kWatchdog);
  EXPECT_EQ(DifferingTemperatures(kMany), 0);
  const std::vector<std::string> report = FinalReplayReport();
  EXPECT_NE(std::find(report.begin(), report.end(), "1 divergence:"), report.end())
      << "the query alone";
}

// A line past the first part that cannot be read ends the recording there: the verdict names it
// and says no "no divergence", which cardctl replay would take for a pass.
TEST_F(LongReplayTest, ALineThatCannotBeReadFarIntoTheRecordingEndsItsVerdict) {
  std::string text = Discovery();
  for (int k = 0; k < kTemperatures; ++k) text += Temperature(k) + "\n";
  const TextFile recording("broken.jsonl", text + "{\n" + Temperature(kTemperatures) + "\n");
  ASSERT_EQ(cardsim::LoadScenarioText("replay = '" + recording.Path() + "'\n"), "");
  const BankClock clock;
  EXPECT_EQ(GetNumCards(), 1U);
  std::uint32_t deviceId = 0;
  std::uint32_t base = 0;
  char name[64];
  std::uint32_t nameSize = sizeof name;
  EXPECT_NE(QueryCardInfo(kWatchdog, &deviceId, &base, &nameSize, name), 0U);
  EXPECT_EQ(DifferingTemperatures(kTemperatures), 0);
  const std::vector<std::string> report = FinalReplayReport();
  ASSERT_GE(report.size(), 2U);
  EXPECT_EQ(report[report.size() - 2],
            recording.Path() + ":" + std::to_string(kTemperatures + 4) + ": not a JSON object");
  EXPECT_EQ(report.back(), "the recording could not be read on: no divergence up to that line");
}

TEST_F(LongReplayTest, OnTheClockEveryEventFallsDueInItsTurn) {
  std::string text = Discovery();
  for (int k = 0; k < kTemperatures; ++k) {
    text += CallLine("WaitForIRQ", k, k + 1, R"("card":0,"result":1)") + "\n";
  }
  const TextFile recording("clock.jsonl", text);
  ASSERT_EQ(
      cardsim::LoadScenarioText("replay = '" + recording.Path() + "'\nreplay_timing = 'clock'\n"),
      "");
  const BankClock clock;
  clock.AdvanceTo(kTemperatures + 1);
  // With no wait pending, each one was lost, in the order of the recording.
  const std::vector<std::string> described = cardsim::DescribeReplay();
  const auto count = std::find(described.begin(), described.end(), "150,000 divergences:");
  ASSERT_NE(count, described.end());
  ASSERT_GT(described.end() - count, 1);
  EXPECT_EQ(*(count + 1),
            "card 0: 150,000 interrupts not received: no wait was pending, 0.001 s to 150.000 s, "
            "lines 4 to 150,003");
}

}  // namespace
