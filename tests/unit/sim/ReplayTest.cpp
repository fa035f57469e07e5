// The bank replaying recordings written here by hand, on the manual clock.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "driver/KEVRA32.h"
#include "driver/TALWDM.h"
#include "sim/CardSimControl.h"
#include "sim/control/Commands.h"
#include "tests/support/BankClock.h"
#include "tests/support/BlockingCall.h"
#include "tests/support/Query.h"
#include "tests/support/Waits.h"
#include "tests/unit/sim/RecordingText.h"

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

  static std::vector<std::string> Divergences() {
    std::vector<std::string> lines = cardsim::DescribeReplay();
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [](const std::string& line) { return !line.starts_with("at "); }),
                lines.end());
    return lines;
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

TEST_F(ReplayTest, InterruptsComeAtTheirRecordedTimesAndOneWithNoWaitPendingIsLost) {
  Replay(AfterDiscovery({Wait(kGeneric, 1, 100), Wait(kGeneric, 100.5, 200),
                         Wait(kGeneric, 200.5, 300),
                         Wait(kGeneric, 300.5, 400, "0,\"lastError\":995")}));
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
  AdvanceTo(299);
  EXPECT_EQ(cardsim_has_pending(kGeneric), 1);
  AdvanceTo(300);
  EXPECT_EQ(second.Get().value, 1U);

  BlockingCall third = StartWait(kGeneric);
  ASSERT_TRUE(WaitUntilPending(kGeneric));
  AdvanceTo(500);
  EXPECT_EQ(cardsim_has_pending(kGeneric), 1) << "an abort is the panel's own, never replayed";
  EXPECT_EQ(AbortRequest(kGeneric), 1U);
  EXPECT_EQ(third.Get().lastError, 995U);
}

TEST_F(ReplayTest, AChangeOfStateWaitGetsTheRecordedBytes) {
  Replay(AfterDiscovery(
      {CallLine("COSWaitForIRQ", 1, 50, R"("card":1,"groups":1,"result":1,"data":"12AB56")")}));
  std::array<std::uint8_t, 3> data{};
  BlockingCall wait(kChangeOfState, [&] { return COSWaitForIRQ(kChangeOfState, 1, data.data()); });
  ASSERT_TRUE(WaitUntilPending(kChangeOfState));
  AdvanceTo(50);
  EXPECT_EQ(wait.Get().value, 1U);
  EXPECT_EQ(data, (std::array<std::uint8_t, 3>{0x12, 0xAB, 0x56}));
}

TEST_F(ReplayTest, AFailedWaitFailsWithItsErrorWhetherOrNotAWaitIsPendingThen) {
  Replay(AfterDiscovery({Wait(kGeneric, 1, 100, "0,\"lastError\":31"),
                         Wait(kGeneric, 150, 150, "0,\"lastError\":1450"),
                         Wait(kGeneric, 300, 300, "0,\"lastError\":1")}));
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
                               "at 1.234 s: asked WDGReadTemp(3), which the recording does not "
                               "hold after its last call"});
}

struct ClickCase {
  const char* name;
  std::vector<std::string> ops;  // the panel's reads after discovery
  std::vector<double> answers;
  std::vector<std::string> divergences;
};

TEST_F(ReplayTest, OneClickFewerOrMoreIsADivergenceThatNamesTheCall) {
  // Lines 8 to 10 after the header and the six of discovery.
  const std::string recording =
      AfterDiscovery({Read("WDGReadTemp", 100, "36.5"), Read("WDGReadStatus", 200, "5"),
                      Read("WDGReadTemp", 300, "38")});
  const ClickCase cases[] = {
      {"as recorded", {"WDGReadTemp", "WDGReadStatus", "WDGReadTemp"}, {36.5, 5, 38}, {}},
      {"one fewer",
       {"WDGReadStatus", "WDGReadTemp"},
       {5, 38},
       {"at 0.000 s: asked WDGReadStatus(3), which the recording holds at line 9; it holds 1 "
        "call before it that were not asked, the first WDGReadTemp(3) (line 8)"}},
      {"one more",
       {"WDGReadTemp", "WDGReadStatus", "WDGReadStatus", "WDGReadTemp"},
       {36.5, 5, 0, 38},
       {"at 0.000 s: asked WDGReadStatus(3), which the recording does not hold from "
        "WDGReadTemp(3) (line 10) on"}},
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
  }
}

TEST_F(ReplayTest, AWaitTheRecordingNeverSawIsADivergence) {
  Replay(AfterDiscovery(
      {CallLine("COSWaitForIRQ", 1, 50, R"("card":1,"groups":1,"result":1,"data":"000001")"),
       CallLine("AbortRequest", 60, 60, R"("card":1,"result":1)")}));
  Discover();
  BlockingCall generic(kChangeOfState, [] { return WaitForIRQ(kChangeOfState); });
  ASSERT_TRUE(WaitUntilPending(kChangeOfState));
  AdvanceTo(50);
  EXPECT_EQ(generic.Get().value, 1U) << "a generic wait takes a change-of-state interrupt too";
  std::array<std::uint8_t, 3> data{};
  BlockingCall second(kChangeOfState,
                      [&] { return COSWaitForIRQ(kChangeOfState, 1, data.data()); });
  ASSERT_TRUE(WaitUntilPending(kChangeOfState));
  AdvanceTo(60);
  EXPECT_EQ(AbortRequest(kChangeOfState), 1U);
  EXPECT_EQ(second.Get().lastError, 995U);
  EXPECT_EQ(WaitForIRQ(9), 0U);
  EXPECT_EQ(Divergences(),
            (std::vector<std::string>{
                "at 0.000 s: asked WaitForIRQ(1), wait 1 of card 1; the recording holds "
                "COSWaitForIRQ(1, 1) there (line 8)",
                "at 0.050 s: asked COSWaitForIRQ(1, 1), wait 2 of card 1; the recording holds 1 "
                "wait of the card",
                "at 0.060 s: asked WaitForIRQ(9); the recording holds 4 cards"}));
}

TEST_F(ReplayTest, ASpeedScalesTheRecordedTimes) {
  const std::string recording = AfterDiscovery({Wait(kGeneric, 1, 100)});
  struct {
    const char* speed;
    std::int64_t dueMs;
  } const cases[] = {{"1", 100}, {"2", 50}, {"0.5", 200}};
  for (const auto& each : cases) {
    SCOPED_TRACE(each.speed);
    Replay(recording, std::string("replay_speed = ") + each.speed);
    BlockingCall wait = StartWait(kGeneric);
    ASSERT_TRUE(WaitUntilPending(kGeneric));
    AdvanceTo(each.dueMs - 1);
    EXPECT_EQ(cardsim_has_pending(kGeneric), 1);
    AdvanceTo(each.dueMs);
    EXPECT_EQ(wait.Get().value, 1U);
  }
}

TEST_F(ReplayTest, AtSpeed0EachWaitTakesTheNextEventAtOnce) {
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

TEST_F(ReplayTest, ALoopStartsTheEventsOverAfterTheRecordingsEnd) {
  Replay(AfterDiscovery(
             {Wait(kGeneric, 1, 100), CallLine("WDGReadTemp", 300, 300, R"("card":3,"result":1)")}),
         "replay_loop = true");
  for (const std::int64_t dueMs : {100, 400, 700}) {
    BlockingCall wait = StartWait(kGeneric);
    ASSERT_TRUE(WaitUntilPending(kGeneric));
    AdvanceTo(dueMs - 1);
    EXPECT_EQ(cardsim_has_pending(kGeneric), 1);
    AdvanceTo(dueMs);
    EXPECT_EQ(wait.Get().value, 1U) << dueMs;
  }
}

TEST_F(ReplayTest, APortReadOf0xAA55MeansThePortDriverIsMissing) {
  Replay(RecordingOf({CallLine("GetNumCards", 0.01, 0.012, R"("result":0)"),
                      CallLine("InPortB", 0.02, 0.021, R"("port":97,"result":43605)")}));
  EXPECT_EQ(GetNumCards(), 0U);
  EXPECT_EQ(InPortB(0x61), kPortDriverMissing);
}

TEST_F(ReplayTest, AWatchdogsTimeOutRaisesNoInterruptOfItsOwn) {
  Replay(AfterDiscovery({Wait(kWatchdog, 1, 200)}));
  WDGSetTimeout(kWatchdog, 100, 2.08333);
  WDGStart(kWatchdog);
  BlockingCall wait = StartWait(kWatchdog);
  ASSERT_TRUE(WaitUntilPending(kWatchdog));
  AdvanceTo(150);
  EXPECT_EQ(InPortB(0x300 + 4) & 1, 0) << "timed out";
  EXPECT_EQ(cardsim_has_pending(kWatchdog), 1);
  AdvanceTo(200);
  EXPECT_EQ(wait.Get().value, 1U);
}

TEST_F(ReplayTest, TheReplayCommandShowsWhereEachCardStands) {
  Replay(AfterDiscovery(
             {Wait(kGeneric, 1, 100), Wait(kGeneric, 101, 200), Read("WDGReadTemp", 300, "36.5")}),
         "replay_speed = 2");
  Discover();
  BlockingCall wait = StartWait(kGeneric);
  ASSERT_TRUE(WaitUntilPending(kGeneric));
  AdvanceTo(50);
  EXPECT_EQ(wait.Get().value, 1U);
  EXPECT_EQ(cardsim::control::Answer("replay", std::chrono::milliseconds(0)),
            (std::vector<std::string>{
                "replaying the recording started 2026-12-21T04:10:00.123Z at speed 2, 0.050 s in",
                "calls: 6 of 7 replayed; next WDGReadTemp(3) (line 10)",
                "card 0: 1 of 2 events passed, 1 of 2 waits begun; next event at 0.100 s",
                "card 1: 0 of 0 events passed, 0 of 0 waits begun",
                "card 2: 0 of 0 events passed, 0 of 0 waits begun",
                "card 3: 0 of 0 events passed, 0 of 0 waits begun", "no divergence"}));
  cardsim::LoadScenarioText("");
  EXPECT_EQ(cardsim::control::Answer("replay", std::chrono::milliseconds(0)),
            std::vector<std::string>{"the bank replays no recording"});
}

}  // namespace
