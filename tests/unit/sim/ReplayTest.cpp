// The bank replaying recordings written here by hand, on the manual clock.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "driver/KEVRA32.h"
#include "driver/TALWDM.h"
#include "sim/Bank.h"
#include "sim/CardSimControl.h"
#include "sim/control/Commands.h"
#include "tests/support/BankClock.h"
#include "tests/support/BlockingCall.h"
#include "tests/support/Query.h"
#include "tests/support/Waits.h"
#include "tests/unit/sim/RecordingText.h"
#include "tests/unit/sim/ReplayReport.h"

namespace {

constexpr int kGeneric = 0;
constexpr int kChangeOfState = 1;
constexpr int kFailing = 2;
constexpr int kWatchdog = 3;

// Discovery as the panel makes it: four cards, the third one's query failed (it wrote its base).
const std::string kDiscovery[] = {
    CallLine("GetNumCards", 0.01, 0.012, R"("result":4)"),
    QueryLine(kGeneric, 0x1234, 0x280, "Generic"),
    QueryLine(kChangeOfState, 0x7A10, 0x2A0, "COS One"),
    CallLine(
        "QueryCardInfo", 0.02, 0.025,
        R"("card":2,"nameSizeIn":256,"result":0,"deviceId":0,"base":704,"nameSize":0,"name":"")"),
    QueryLine(kWatchdog, 0x7B00, 0x300, "Watchdog"),
    CallLine("WDGInit", 0.03, 0.031, R"("card":3,"result":1)"),
};

// The discovery lines, then these.
std::string AfterDiscovery(std::initializer_list<std::string> lines) {
  std::string text = kHeader + "\n";
  for (const std::string& line : kDiscovery) text += line + "\n";
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

std::string Wait(int card, double callMs, double returnMs, std::string_view outcome = "1") {
  return CallLine("WaitForIRQ", callMs, returnMs,
                  R"("card":)" + std::to_string(card) + R"(,"result":)" + std::string(outcome));
}

std::string Read(std::string_view op, double atMs, std::string_view result) {
  return CallLine(op, atMs, atMs, R"("card":3,"result":)" + std::string(result));
}

std::vector<std::string> DivergencesOf(std::vector<std::string> lines) {
  lines.erase(std::remove_if(lines.begin(), lines.end(),
                             [](const std::string& line) {
                               return !line.starts_with("at ") && !line.starts_with("the panel ");
                             }),
              lines.end());
  return lines;
}

std::string Cos(double callMs, double returnMs, std::string_view data) {
  return CallLine("COSWaitForIRQ", callMs, returnMs,
                  R"("card":1,"groups":1,"result":1,"data":")" + std::string(data) + "\"");
}

std::string Port(double atMs, std::uint32_t port, int value) {
  return CallLine("InPortB", atMs, atMs,
                  R"("port":)" + std::to_string(port) + R"(,"result":)" + std::to_string(value));
}

constexpr const char* kClock = "replay_timing = 'clock'\n";

class ReplayTest : public ::testing::Test {
 protected:
  // Replays the recording with the scenario's other keys; AdvanceTo counts from its start.
  void Replay(const std::string& recording, const std::string& keys = {}) {
    file_.emplace("replay.jsonl", recording);
    ASSERT_EQ(cardsim::LoadScenarioText("replay = '" + file_->Path() + "'\n" + keys), "");
    clock_ = BankClock();
  }

  void AdvanceTo(std::int64_t ms) const { clock_.AdvanceTo(ms); }

  // The calls of discovery, as recorded.
  static void Discover() {
    GetNumCards();
    for (int card = 0; card < 4; ++card) QueryCardInfoOf(card);
    WDGInit(kWatchdog);
  }

  // The divergences so far, as `cardctl replay` shows them.
  static std::vector<std::string> Divergences() { return DivergencesOf(cardsim::DescribeReplay()); }

  // The verdict the bank leaves once the panel is gone.
  static std::vector<std::string> FinalDivergences() {
    const std::vector<std::string> lines = FinalReplayReport();
    EXPECT_FALSE(lines.empty()) << "no report written";
    return DivergencesOf(lines);
  }

 private:
  BankClock clock_;  // on the manual clock before a replay starts
  std::optional<TextFile> file_;
};

TEST_F(ReplayTest, TheCardsAnswerTheirQueriesAsRecordedAFailedOneIncluded) {
  Replay(AfterDiscovery({}));
  EXPECT_EQ(GetNumCards(), 4U);
  const CardInfo generic = QueryCardInfoOf(kGeneric);
  EXPECT_TRUE(generic.answered);
  EXPECT_EQ(generic.deviceId, 0x1234U);
  EXPECT_EQ(generic.base, 0x280U);
  EXPECT_EQ(generic.nameSize, 8U);
  EXPECT_EQ(generic.name, "Generic");
  EXPECT_EQ(QueryCardInfoOf(kChangeOfState).name, "COS One");
  const CardInfo failed = QueryCardInfoOf(kFailing);
  EXPECT_FALSE(failed.answered);
  EXPECT_EQ(failed.base, 704U) << "the base the failed query wrote";
  EXPECT_EQ(failed.nameSize, 0U);
  EXPECT_EQ(QueryCardInfoOf(kWatchdog).deviceId, 0x7B00U);
  EXPECT_EQ(WDGInit(kWatchdog), 1U);
  EXPECT_EQ(Divergences(), std::vector<std::string>{});

  CardsimCardState state{};
  ASSERT_EQ(cardsim_card_state(kChangeOfState, &state), 1);
  EXPECT_EQ(state.cosGroups, 1U) << "its kind, from its device ID";
}

TEST_F(ReplayTest, EachWaitEndsAsItsRecordedOneDidAsLongAfterThePanelBeganIt) {
  Replay(AfterDiscovery({Wait(kGeneric, 1000, 1099), Wait(kGeneric, 1100, 1100.5),
                         Wait(kGeneric, 1101, 1131, "0,\"lastError\":31"),
                         Wait(kGeneric, 1200, 1300, "0,\"lastError\":995"),
                         CallLine("AbortRequest", 1299, 1299, R"("card":0,"result":1)"),
                         Cos(50, 80, "12AB56")}));
  Discover();
  AdvanceTo(5000);  // the panel is four seconds later than the recorded session
  BlockingCall first = StartWait(kGeneric);
  ASSERT_TRUE(WaitUntilPending(kGeneric));
  AdvanceTo(5098);
  EXPECT_EQ(cardsim_has_pending(kGeneric), 1) << "it lasted 99 ms";
  AdvanceTo(5099);
  EXPECT_EQ(first.Get().value, 1U);

  AdvanceTo(9000);
  BlockingCall soon = StartWait(kGeneric);
  ASSERT_TRUE(WaitUntilPending(kGeneric));
  AdvanceTo(9001);
  EXPECT_EQ(soon.Get().value, 1U) << "half a millisecond, less than one";

  BlockingCall failing = StartWait(kGeneric);
  ASSERT_TRUE(WaitUntilPending(kGeneric));
  AdvanceTo(9030);
  EXPECT_EQ(cardsim_has_pending(kGeneric), 1);
  AdvanceTo(9031);
  EXPECT_EQ(failing.Get().lastError, 31U) << "after its 30 ms";

  BlockingCall aborted = StartWait(kGeneric);
  ASSERT_TRUE(WaitUntilPending(kGeneric));
  AdvanceTo(60000);
  EXPECT_EQ(cardsim_has_pending(kGeneric), 1) << "it waits for the panel to abort it";
  EXPECT_EQ(AbortRequest(kGeneric), 1U);
  EXPECT_EQ(aborted.Get().lastError, 995U);

  std::array<std::uint8_t, 3> data{};
  BlockingCall cos(kChangeOfState, [&] { return COSWaitForIRQ(kChangeOfState, 1, data.data()); });
  ASSERT_TRUE(WaitUntilPending(kChangeOfState));
  AdvanceTo(60030);
  EXPECT_EQ(cos.Get().value, 1U);
  EXPECT_EQ(data, (std::array<std::uint8_t, 3>{0x12, 0xAB, 0x56}));
  EXPECT_EQ(Divergences(), std::vector<std::string>{});
  EXPECT_EQ(FinalDivergences(), std::vector<std::string>{});
}

TEST_F(ReplayTest, ASecondRequestIsRefusedByTheBankAsInTheRecordedSession) {
  Replay(AfterDiscovery({Wait(kGeneric, 10, 500, "0,\"lastError\":995"),
                         Wait(kGeneric, 20, 20, "0,\"lastError\":1"),
                         CallLine("AbortRequest", 499, 499, R"("card":0,"result":1)")}));
  BlockingCall first = StartWait(kGeneric);
  ASSERT_TRUE(WaitUntilPending(kGeneric));
  SetLastError(0);
  EXPECT_EQ(WaitForIRQ(kGeneric), 0U);
  EXPECT_EQ(GetLastError(), 1U);
  EXPECT_EQ(AbortRequest(kGeneric), 1U);
  EXPECT_EQ(first.Get().lastError, 995U);
  EXPECT_EQ(Divergences(), std::vector<std::string>{});
}

TEST_F(ReplayTest, ASpeedScalesEachWaitsDuration) {
  const std::string recording = AfterDiscovery({Wait(kGeneric, 1000, 1100)});
  struct {
    const char* speed;
    std::int64_t lastsMs;
  } const cases[] = {{"1", 100}, {"2", 50}, {"0.5", 200}};
  for (const auto& each : cases) {
    SCOPED_TRACE(each.speed);
    Replay(recording, std::string("replay_speed = ") + each.speed);
    AdvanceTo(7);
    BlockingCall wait = StartWait(kGeneric);
    ASSERT_TRUE(WaitUntilPending(kGeneric));
    AdvanceTo(7 + each.lastsMs - 1);
    EXPECT_EQ(cardsim_has_pending(kGeneric), 1);
    AdvanceTo(7 + each.lastsMs);
    EXPECT_EQ(wait.Get().value, 1U);
  }
}

TEST_F(ReplayTest, AtSpeed0EachWaitEndsAtOnceAsItsRecordedOneDid) {
  Replay(AfterDiscovery({Wait(kGeneric, 1, 100), Wait(kGeneric, 101, 5000),
                         Wait(kGeneric, 5001, 5001, "0,\"lastError\":31")}),
         "replay_speed = 0");
  EXPECT_EQ(WaitForIRQ(kGeneric), 1U);
  EXPECT_EQ(WaitForIRQ(kGeneric), 1U);
  SetLastError(0);
  EXPECT_EQ(WaitForIRQ(kGeneric), 0U);
  EXPECT_EQ(GetLastError(), 31U);
  BlockingCall past = StartWait(kGeneric);
  ASSERT_TRUE(WaitUntilPending(kGeneric)) << "past the recording's end, a wait blocks";
}

TEST_F(ReplayTest, AbortingAWaitThatReturnedInTheRecordedSessionIsADivergence) {
  Replay(AfterDiscovery({Wait(kGeneric, 1000, 1500)}));
  BlockingCall wait = StartWait(kGeneric);
  ASSERT_TRUE(WaitUntilPending(kGeneric));
  AdvanceTo(200);
  EXPECT_EQ(AbortRequest(kGeneric), 1U);
  EXPECT_EQ(wait.Get().lastError, 995U);
  EXPECT_EQ(Divergences(), (std::vector<std::string>{
                               "at 0.200 s: the panel asked AbortRequest(0), which the recorded "
                               "session never asked",
                               "at 0.200 s: the panel aborted WaitForIRQ(0) (line 8) 0.200 s "
                               "after it began; the recorded one returned with an interrupt "
                               "after 0.500 s"}));
}

TEST_F(ReplayTest, OnTheClockInterruptsComeAtTheirRecordedTimesAndOneWithNoWaitPendingIsLost) {
  Replay(AfterDiscovery({Wait(kGeneric, 1, 100), Wait(kGeneric, 100.5, 200),
                         Wait(kGeneric, 200.5, 300.5),
                         Wait(kGeneric, 300.6, 400, "0,\"lastError\":995")}),
         kClock);
  Discover();
  BlockingCall first = StartWait(kGeneric);
  ASSERT_TRUE(WaitUntilPending(kGeneric));
  AdvanceTo(99);
  EXPECT_EQ(cardsim_has_pending(kGeneric), 1);
  AdvanceTo(100);
  EXPECT_EQ(first.Get().value, 1U);

  AdvanceTo(250);  // the interrupt at 200 ms finds no wait
  BlockingCall second = StartWait(kGeneric);
  ASSERT_TRUE(WaitUntilPending(kGeneric));
  AdvanceTo(300);
  EXPECT_EQ(cardsim_has_pending(kGeneric), 1) << "due at 300.5 ms";
  AdvanceTo(301);
  EXPECT_EQ(second.Get().value, 1U);

  BlockingCall third = StartWait(kGeneric);
  ASSERT_TRUE(WaitUntilPending(kGeneric));
  AdvanceTo(500);
  EXPECT_EQ(cardsim_has_pending(kGeneric), 1) << "an abort is the panel's own, never replayed";
  EXPECT_EQ(AbortRequest(kGeneric), 1U);
  EXPECT_EQ(third.Get().lastError, 995U);
  EXPECT_EQ(Divergences(),
            (std::vector<std::string>{"at 0.200 s: the panel did not receive the interrupt of "
                                      "card 0 (line 9): no wait was pending",
                                      "at 0.500 s: the panel asked AbortRequest(0), which the "
                                      "recorded session never asked"}));
}

TEST_F(ReplayTest, OnTheClockInterruptsCloserThanAMillisecondAreLostAndTheVerdictSaysSo) {
  std::initializer_list<std::string> fast = {
      Wait(kGeneric, 10, 10.1), Wait(kGeneric, 10.15, 10.2), Wait(kGeneric, 10.25, 10.3),
      Wait(kGeneric, 10.35, 10.4), Wait(kGeneric, 10.45, 10.5)};
  Replay(AfterDiscovery(fast), kClock);
  BlockingCall wait = StartWait(kGeneric);
  ASSERT_TRUE(WaitUntilPending(kGeneric));
  AdvanceTo(11);  // all five fall due while one wait is pending
  EXPECT_EQ(wait.Get().value, 1U);
  const std::vector<std::string> divergences = Divergences();
  ASSERT_EQ(divergences.size(), 4U);
  EXPECT_EQ(divergences[0],
            "at 0.010 s: the panel did not receive the interrupt of card 0 (line 9): no wait was "
            "pending");
  EXPECT_EQ(cardsim::DescribeReplay().back(), divergences.back()) << "no 'no divergence'";
}

TEST_F(ReplayTest, OnTheClockAFailedWaitFailsWithItsErrorWhetherOrNotAWaitIsPendingThen) {
  Replay(AfterDiscovery({Wait(kGeneric, 1, 100, "0,\"lastError\":31"),
                         Wait(kGeneric, 150, 150, "0,\"lastError\":1450"),
                         Wait(kGeneric, 300, 300, "0,\"lastError\":1")}),
         kClock);
  BlockingCall pending = StartWait(kGeneric);
  ASSERT_TRUE(WaitUntilPending(kGeneric));
  AdvanceTo(100);
  EXPECT_EQ(pending.Get().lastError, 31U);

  AdvanceTo(200);  // the failure at 150 ms answers the next wait
  BlockingCall late = StartWait(kGeneric);
  EXPECT_EQ(late.Get().lastError, 1450U);

  BlockingCall next = StartWait(kGeneric);
  ASSERT_TRUE(WaitUntilPending(kGeneric));
  AdvanceTo(400);
  EXPECT_EQ(cardsim_has_pending(kGeneric), 1)
      << "error 1 answered a second request: the bank gives it itself";
}

TEST_F(ReplayTest, OnTheClockASpeedScalesTheRecordedTimes) {
  const std::string recording = AfterDiscovery({Wait(kGeneric, 1, 100)});
  struct {
    const char* speed;
    std::int64_t dueMs;
  } const cases[] = {{"1", 100}, {"2", 50}, {"0.5", 200}};
  for (const auto& each : cases) {
    SCOPED_TRACE(each.speed);
    Replay(recording, std::string(kClock) + "replay_speed = " + each.speed);
    BlockingCall wait = StartWait(kGeneric);
    ASSERT_TRUE(WaitUntilPending(kGeneric));
    AdvanceTo(each.dueMs - 1);
    EXPECT_EQ(cardsim_has_pending(kGeneric), 1);
    AdvanceTo(each.dueMs);
    EXPECT_EQ(wait.Get().value, 1U);
  }
}

TEST_F(ReplayTest, OnTheClockALoopStartsTheEventsOverAfterTheRecordingsEnd) {
  Replay(AfterDiscovery(
             {Wait(kGeneric, 1, 100), CallLine("WDGReadTemp", 300, 300, R"("card":3,"result":1)")}),
         std::string(kClock) + "replay_loop = true");
  for (const std::int64_t dueMs : {100, 400, 700}) {
    BlockingCall wait = StartWait(kGeneric);
    ASSERT_TRUE(WaitUntilPending(kGeneric));
    AdvanceTo(dueMs - 1);
    EXPECT_EQ(cardsim_has_pending(kGeneric), 1);
    AdvanceTo(dueMs);
    EXPECT_EQ(wait.Get().value, 1U) << dueMs;
  }
}

TEST_F(ReplayTest, ReadsAnswerInTheirRecordedOrderThenAsTheCardDoesByDefault) {
  Replay(AfterDiscovery({Read("WDGReadTemp", 100, "36.5"), Read("WDGReadTemp", 200, "37.25"),
                         Read("WDGReadStatus", 300, "419"),
                         CallLine("EmergencyReboot", 400, 400, R"("result":0)")}));
  Discover();
  EXPECT_EQ(WDGReadTemp(kWatchdog), 36.5);
  EXPECT_EQ(WDGReadTemp(kWatchdog), 37.25);
  EXPECT_EQ(WDGReadStatus(kWatchdog), 419U);
  EXPECT_EQ(EmergencyReboot(), 0U);
  EXPECT_EQ(Divergences(), std::vector<std::string>{});

  AdvanceTo(1234);
  EXPECT_EQ(WDGReadTemp(kWatchdog), 0.0);
  EXPECT_EQ(Divergences(), std::vector<std::string>{
                               "at 1.234 s: the panel asked WDGReadTemp(3), which the recorded "
                               "session asked only 2 times (the last at line 9)"});
}

struct ClickCase {
  const char* name;
  std::vector<std::string> ops;  // the panel's reads after discovery
  std::vector<double> answers;
  std::vector<std::string> divergences;  // as the panel goes
  std::vector<std::string> verdict;      // once it is gone
};

TEST_F(ReplayTest, OneClickFewerOrMoreIsADivergenceThatNamesTheCall) {
  // Lines 8 to 10 after the header and the six of discovery.
  const std::string recording =
      AfterDiscovery({Read("WDGReadTemp", 100, "36.5"), Read("WDGReadStatus", 22500, "5"),
                      Read("WDGReadTemp", 30000, "38")});
  const std::string more =
      "at 0.000 s: the panel asked WDGReadStatus(3), which the recorded session asked only 1 "
      "time (the last at line 9)";
  const ClickCase cases[] = {
      {"as recorded", {"WDGReadTemp", "WDGReadStatus", "WDGReadTemp"}, {36.5, 5, 38}, {}, {}},
      {"one fewer",
       {"WDGReadTemp", "WDGReadTemp"},
       {36.5, 38},
       {},
       {"the panel did not ask WDGReadStatus(3) (line 9), which the recorded session asked at "
        "22.500 s"}},
      {"one more",
       {"WDGReadTemp", "WDGReadStatus", "WDGReadStatus", "WDGReadTemp"},
       {36.5, 5, 0, 38},
       {more},
       {more}},
  };
  for (const ClickCase& each : cases) {
    SCOPED_TRACE(each.name);
    Replay(recording);
    Discover();
    std::vector<double> answers;
    for (const std::string& op : each.ops) {
      answers.push_back(op == "WDGReadTemp" ? WDGReadTemp(kWatchdog)
                                            : static_cast<double>(WDGReadStatus(kWatchdog)));
    }
    EXPECT_EQ(answers, each.answers);
    EXPECT_EQ(Divergences(), each.divergences);
    EXPECT_EQ(FinalDivergences(), each.verdict);
  }
}

TEST_F(ReplayTest, PortReadsAnswerInTheirRecordedOrderAndThenTheLastOneStands) {
  constexpr std::uint32_t kFlag = 0x300 + 4;
  Replay(AfterDiscovery({Port(100, kFlag, 1), Port(200, kFlag, 1), Port(300, kFlag, 0),
                         Port(400, kFlag, 0), Port(500, 0x61, 0)}));
  Discover();
  EXPECT_EQ(InPortB(kFlag), 1U);
  EXPECT_EQ(InPortB(kFlag), 1U);
  EXPECT_EQ(InPortB(kFlag), 0U) << "the watchdog timed out early, as recorded";
  EXPECT_EQ(FinalDivergences(),
            (std::vector<std::string>{"the panel did not ask InPortB(0x61) (line 12), which the "
                                      "recorded session asked at 0.500 s"}))
      << "a read left unmade that would have answered the same changes nothing";
  EXPECT_EQ(InPortB(kFlag), 0U);
  EXPECT_EQ(InPortB(kFlag), 0U) << "past the recorded reads, the last one stands";
  EXPECT_EQ(Divergences(), std::vector<std::string>{});
}

TEST_F(ReplayTest, AWaitTheRecordingNeverSawIsADivergence) {
  Replay(AfterDiscovery(
      {Cos(1, 50, "000001"), CallLine("AbortRequest", 60, 60, R"("card":1,"result":1)")}));
  Discover();
  std::array<std::uint8_t, 6> data{};
  SetLastError(0);
  EXPECT_EQ(COSWaitForIRQ(kChangeOfState, 2, data.data()), 0U) << "the card has one group";
  BlockingCall generic(kChangeOfState, [] { return WaitForIRQ(kChangeOfState); });
  ASSERT_TRUE(WaitUntilPending(kChangeOfState));
  AdvanceTo(60);
  EXPECT_EQ(AbortRequest(kChangeOfState), 1U);
  EXPECT_EQ(generic.Get().lastError, 995U);
  EXPECT_EQ(WaitForIRQ(9), 0U);
  EXPECT_EQ(Divergences(),
            (std::vector<std::string>{
                "at 0.000 s: the panel began COSWaitForIRQ(1, 2) where the recorded session "
                "began COSWaitForIRQ(1, 1) (line 8)",
                "at 0.000 s: the panel began WaitForIRQ(1), which the recorded session never "
                "began",
                "at 0.060 s: the panel began WaitForIRQ(9), which the recorded session never "
                "began"}));
}

TEST_F(ReplayTest, APortReadOf0xAA55MeansThePortDriverIsMissing) {
  Replay(RecordingOf({CallLine("GetNumCards", 0.01, 0.012, R"("result":0)"),
                      CallLine("InPortB", 0.02, 0.021, R"("port":97,"result":43605)")}));
  EXPECT_EQ(GetNumCards(), 0U);
  EXPECT_EQ(InPortB(0x61), kPortDriverMissing);
  EXPECT_EQ(InPortB(0x300), kPortDriverMissing) << "every port, as the bank's default";
}

TEST_F(ReplayTest, TheReplayCommandShowsWhereEachCardStands) {
  Replay(AfterDiscovery({Wait(kGeneric, 0, 100), Wait(kGeneric, 101, 200, "0,\"lastError\":995"),
                         CallLine("AbortRequest", 199, 199, R"("card":0,"result":1)"),
                         Read("WDGReadTemp", 300, "36.5")}),
         "replay_speed = 2");
  Discover();
  BlockingCall wait = StartWait(kGeneric);
  ASSERT_TRUE(WaitUntilPending(kGeneric));
  AdvanceTo(20);
  // Lines too long for one literal are split in two.
  // NOLINTBEGIN(bugprone-suspicious-missing-comma)
  EXPECT_EQ(cardsim::control::Answer("replay", std::chrono::milliseconds(0)),
            (std::vector<std::string>{
                "replaying the recording started 2026-12-21T04:10:00.123Z, each call as "
                "recorded, at speed 2, 0.020 s in",
                "card 0: 1 of 4 recorded calls answered; WaitForIRQ(0) (line 8) pending, which "
                "ends in 0.030 s (the recorded one returned with an interrupt); next "
                "WaitForIRQ(0) (line 9), which waits for the panel to begin it",
                "card 1: 1 of 1 recorded call answered", "card 2: 1 of 1 recorded call answered",
                "card 3: 2 of 3 recorded calls answered; next WDGReadTemp(3) (line 11), which "
                "waits for the panel to ask it",
                "other calls: 1 of 1 recorded call answered",
                "total: 6 of 10 recorded calls answered", "no divergence"}));
  // NOLINTEND(bugprone-suspicious-missing-comma)
  AdvanceTo(50);
  EXPECT_EQ(wait.Get().value, 1U);
  BlockingCall aborted = StartWait(kGeneric);
  ASSERT_TRUE(WaitUntilPending(kGeneric));
  const std::vector<std::string> lines =
      cardsim::control::Answer("replay", std::chrono::milliseconds(0));
  ASSERT_GT(lines.size(), 1U);
  EXPECT_EQ(lines[1],
            "card 0: 2 of 4 recorded calls answered; WaitForIRQ(0) (line 9) pending, which waits "
            "for the panel to abort; next AbortRequest(0) (line 10), which waits for the panel to "
            "ask it");
  cardsim::LoadScenarioText("");
  EXPECT_EQ(cardsim::control::Answer("replay", std::chrono::milliseconds(0)),
            std::vector<std::string>{"the bank replays no recording"});
}

}  // namespace
