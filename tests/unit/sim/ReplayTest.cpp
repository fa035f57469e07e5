// The bank replaying recordings written here by hand, on the manual clock.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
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

// Card numbers as kDiscovery records them. Some lines and helpers write the digit out instead
// (Read uses 3, Cos uses 1), so a change of order here must be made there too.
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

// The outcome is pasted in after "result": as it stands. A failed wait passes its error along with
// it, as in 0,"lastError":995, because a line with result 0 needs that field.
std::string Wait(int card, double callMs, double returnMs, std::string_view outcome = "1") {
  return CallLine("WaitForIRQ", callMs, returnMs,
                  R"("card":)" + std::to_string(card) + R"(,"result":)" + std::string(outcome));
}

// A read of the watchdog card that takes no time: it is called and returns at the same moment. The
// result is passed as text, so it can be whole or a fraction.
std::string Read(std::string_view op, double atMs, std::string_view result) {
  return CallLine(op, atMs, atMs, R"("card":3,"result":)" + std::string(result));
}

// The lines after "N divergences:".
std::vector<std::string> DivergencesOf(const std::vector<std::string>& lines) {
  // Finds the heading by its ending, singular or plural, so the count before it does not matter.
  // It works on the live description and on the final report, since both end with the divergences.
  const auto heading = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.ends_with(" divergence:") || line.ends_with(" divergences:");
  });
  // Without a heading there were no divergences, and the empty list says so.
  if (heading == lines.end()) return {};
  return {std::next(heading), lines.end()};
}

// The line as a call of another thread than the window's, such as a worker's.
std::string OnThread(int thread, std::string line) {
  // Replaces the thread number that CallLine writes into every line. If the line does not hold it,
  // find gives npos and replace throws, so a line can't keep the wrong thread unnoticed.
  const std::string window = R"("thread":1234)";
  line.replace(line.find(window), window.size(), R"("thread":)" + std::to_string(thread));
  return line;
}

// One group on card 1, so the data must be exactly six upper-case hex digits (3 bytes); the parser
// refuses another length.
std::string Cos(double callMs, double returnMs, std::string_view data) {
  return CallLine("COSWaitForIRQ", callMs, returnMs,
                  R"("card":1,"groups":1,"result":1,"data":")" + std::string(data) + "\"");
}

// A port read names no card. Which card it belongs to, if any, follows from the port's number.
std::string Port(double atMs, std::uint32_t port, int value) {
  return CallLine("InPortB", atMs, atMs,
                  R"("port":)" + std::to_string(port) + R"(,"result":)" + std::to_string(value));
}

// Ends in a newline so that a test can add further keys after it.
constexpr const char* kClock = "replay_timing = 'clock'\n";

// Each test calls Replay first, then makes the panel's calls by hand and moves the clock between
// them. The bank is shared by the process, so a second Replay in one test starts over with a new
// recording in place of the old one.
class ReplayTest : public ::testing::Test {
 protected:
  // Replays the recording with the scenario's other keys; AdvanceTo counts from its start.
  void Replay(const std::string& recording, const std::string& keys = {}) {
    // The file stays on disk as a member for the rest of the test, since a replay may go on
    // reading it. A second call removes the earlier file and writes a new one.
    file_.emplace("replay.jsonl", recording);
    // The path is put in single quotes, which TOML takes literally, so backslashes in it would
    // need no escaping. A failed ASSERT leaves this helper but not the test that called it.
    ASSERT_EQ(cardsim::LoadScenarioText("replay = '" + file_->Path() + "'\n" + keys), "");
    // Taken anew after the load, so that 0 ms is the start of this replay and not of an earlier
    // one in the same test.
    clock_ = BankClock();
  }

  void AdvanceTo(std::int64_t ms) const { clock_.AdvanceTo(ms); }

  // The calls of discovery, as recorded.
  static void Discover() {
    // Makes the six calls of kDiscovery in their recorded order, the query that fails included.
    // The final verdict names recorded calls that were left unmade, so the tests that compare it
    // start with this.
    GetNumCards();
    for (int card = 0; card < 4; ++card) QueryCardInfoOf(card);
    WDGInit(kWatchdog);
  }

  // The divergences so far, as `cardctl replay` shows them.
  static std::vector<std::string> Divergences() { return DivergencesOf(cardsim::DescribeReplay()); }

  // The verdict the bank leaves once the panel is gone.
  static std::vector<std::string> FinalDivergences() { return DivergencesOf(FinalReport()); }
  static std::vector<std::string> FinalReport() {
    const std::vector<std::string> lines = FinalReplayReport();
    // An empty report would have no heading and so pass for one without divergences; this check
    // keeps the two apart.
    EXPECT_FALSE(lines.empty()) << "no report written";
    return lines;
  }

 private:
  BankClock clock_;  // on the manual clock before a replay starts
  // Optional because TextFile has no default constructor and can't be copied or assigned; emplace
  // builds each one in place.
  std::optional<TextFile> file_;
};

TEST_F(ReplayTest, TheCardsAnswerTheirQueriesAsRecordedAFailedOneIncluded) {
  Replay(AfterDiscovery({}));
  EXPECT_EQ(GetNumCards(), 4U);
  const CardInfo generic = QueryCardInfoOf(kGeneric);
  EXPECT_TRUE(generic.answered);
  EXPECT_EQ(generic.deviceId, 0x1234U);
  EXPECT_EQ(generic.base, 0x280U);
  // Seven letters and the terminator.
  EXPECT_EQ(generic.nameSize, 8U);
  EXPECT_EQ(generic.name, "Generic");
  EXPECT_EQ(QueryCardInfoOf(kChangeOfState).name, "COS One");
  const CardInfo failed = QueryCardInfoOf(kFailing);
  EXPECT_FALSE(failed.answered);
  // 704 is 0x2C0. A failed query still wrote this value in the recorded session, so the replay
  // must write it too.
  EXPECT_EQ(failed.base, 704U) << "the base the failed query wrote";
  EXPECT_EQ(failed.nameSize, 0U);
  EXPECT_EQ(QueryCardInfoOf(kWatchdog).deviceId, 0x7B00U);
  EXPECT_EQ(WDGInit(kWatchdog), 1U);
  EXPECT_EQ(Divergences(), std::vector<std::string>{});

  CardsimCardState state{};
  // No change-of-state wait is recorded here, so the one group can't have come from a wait's line.
  ASSERT_EQ(cardsim_card_state(kChangeOfState, &state), 1);
  EXPECT_EQ(state.cosGroups, 1U) << "its kind, from its device ID";
}

// Under the default timing a wait ends its recorded duration after the replayed call began,
// whatever the recorded time of day was. The recorded durations on card 0 are 99 ms, half a
// millisecond, 30 ms, and one that an abort ended.
TEST_F(ReplayTest, EachWaitEndsAsItsRecordedOneDidAsLongAfterThePanelBeganIt) {
  Replay(AfterDiscovery({Wait(kGeneric, 1000, 1099), Wait(kGeneric, 1100, 1100.5),
                         Wait(kGeneric, 1101, 1131, "0,\"lastError\":31"),
                         Wait(kGeneric, 1200, 1300, "0,\"lastError\":995"),
                         CallLine("AbortRequest", 1299, 1299, R"("card":0,"result":1)"),
                         Cos(50, 80, "12AB56")}));
  Discover();
  // The first wait was recorded at 1000 ms. Begun at 5000 instead, it must end at 5000 + 99 =
  // 5099.
  AdvanceTo(5000);  // the panel is four seconds later than the recorded session
  BlockingCall first = StartWait(kGeneric);
  // The wait begins on another thread. Moving the clock before it is pending would give it a later
  // beginning, and its end would move with it; hence this check after each StartWait that is to
  // block.
  ASSERT_TRUE(WaitUntilPending(kGeneric));
  AdvanceTo(5098);
  EXPECT_EQ(cardsim_has_pending(kGeneric), 1) << "it lasted 99 ms";
  AdvanceTo(5099);
  EXPECT_EQ(first.Get().value, 1U);

  AdvanceTo(9000);
  BlockingCall soon = StartWait(kGeneric);
  ASSERT_TRUE(WaitUntilPending(kGeneric));
  // The manual clock moves in whole milliseconds, so a wait of 0.5 ms ends at the next one, 9001.
  AdvanceTo(9001);
  EXPECT_EQ(soon.Get().value, 1U) << "half a millisecond, less than one";

  // Begun at 9001, so its 30 ms end at 9031 and it must still be pending at 9030.
  BlockingCall failing = StartWait(kGeneric);
  ASSERT_TRUE(WaitUntilPending(kGeneric));
  AdvanceTo(9030);
  EXPECT_EQ(cardsim_has_pending(kGeneric), 1);
  AdvanceTo(9031);
  EXPECT_EQ(failing.Get().lastError, 31U) << "after its 30 ms";

  BlockingCall aborted = StartWait(kGeneric);
  ASSERT_TRUE(WaitUntilPending(kGeneric));
  // The recorded wait lasted 100 ms, but it was an abort that ended it. An abort is left to the
  // panel, so even 51 seconds later the wait is still pending.
  AdvanceTo(60000);
  EXPECT_EQ(cardsim_has_pending(kGeneric), 1) << "it waits for the panel to abort it";
  EXPECT_EQ(AbortRequest(kGeneric), 1U);
  EXPECT_EQ(aborted.Get().lastError, 995U);

  std::array<std::uint8_t, 3> data{};
  // Recorded before all the waits of card 0 but begun after them: each card goes through its own
  // recorded waits, so the order between cards does not matter.
  BlockingCall cos(kChangeOfState, [&] { return COSWaitForIRQ(kChangeOfState, 1, data.data()); });
  ASSERT_TRUE(WaitUntilPending(kChangeOfState));
  AdvanceTo(60030);
  EXPECT_EQ(cos.Get().value, 1U);
  EXPECT_EQ(data, (std::array<std::uint8_t, 3>{0x12, 0xAB, 0x56}));
  EXPECT_EQ(Divergences(), std::vector<std::string>{});
  // The live list can't show calls not made yet; the verdict can, so this also proves that no
  // recorded call was left over.
  EXPECT_EQ(FinalDivergences(), std::vector<std::string>{});
}

TEST_F(ReplayTest, ASecondRequestIsRefusedByTheBankAsInTheRecordedSession) {
  Replay(AfterDiscovery({Wait(kGeneric, 10, 500, "0,\"lastError\":995"),
                         Wait(kGeneric, 20, 20, "0,\"lastError\":1"),
                         CallLine("AbortRequest", 499, 499, R"("card":0,"result":1)")}));
  BlockingCall first = StartWait(kGeneric);
  ASSERT_TRUE(WaitUntilPending(kGeneric));
  // Clears the error first, so that the 1 read below must come from the refused wait.
  SetLastError(0);
  // Called directly on the test's thread, because a refused request returns at once. If the bank
  // let it wait, the test would hang here.
  EXPECT_EQ(WaitForIRQ(kGeneric), 0U);
  EXPECT_EQ(GetLastError(), 1U);
  // Ends the first wait, which is still pending: the refusal of the second request did not disturb
  // it.
  EXPECT_EQ(AbortRequest(kGeneric), 1U);
  EXPECT_EQ(first.Get().lastError, 995U);
  EXPECT_EQ(Divergences(), std::vector<std::string>{});
}

TEST_F(ReplayTest, ASpeedScalesEachWaitsDuration) {
  const std::string recording = AfterDiscovery({Wait(kGeneric, 1000, 1100)});
  struct {
    const char* speed;
    // The recorded 100 ms divided by the speed.
    std::int64_t lastsMs;
  } const cases[] = {{"1", 100}, {"2", 50}, {"0.5", 200}};
  for (const auto& each : cases) {
    SCOPED_TRACE(each.speed);
    Replay(recording, std::string("replay_speed = ") + each.speed);
    // Starting at 7 ms shows that the duration is counted from the wait's beginning. At speed 2 it
    // ends at 7 + 50 = 57, not at 50.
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
  // Recorded as 99 ms, and the next as 4.9 s, yet both return on the test's own thread without the
  // clock being moved. A failed wait does the same, with its recorded error.
  EXPECT_EQ(WaitForIRQ(kGeneric), 1U);
  EXPECT_EQ(WaitForIRQ(kGeneric), 1U);
  SetLastError(0);
  EXPECT_EQ(WaitForIRQ(kGeneric), 0U);
  EXPECT_EQ(GetLastError(), 31U);
  // Needs a thread of its own again: the three recorded waits are used up, and without one to
  // follow this wait has no end.
  BlockingCall past = StartWait(kGeneric);
  ASSERT_TRUE(WaitUntilPending(kGeneric)) << "past the recording's end, a wait blocks";
}

TEST_F(ReplayTest, AbortingAWaitThatReturnedInTheRecordedSessionIsADivergence) {
  Replay(AfterDiscovery({Wait(kGeneric, 1000, 1500)}));
  BlockingCall wait = StartWait(kGeneric);
  ASSERT_TRUE(WaitUntilPending(kGeneric));
  AdvanceTo(200);
  // The recording has no AbortRequest, so one action gives two divergences: the call nobody made
  // then, and the wait it cut off at 0.2 s of its 0.5 s.
  EXPECT_EQ(AbortRequest(kGeneric), 1U);
  EXPECT_EQ(wait.Get().lastError, 995U);
  EXPECT_EQ(Divergences(), (std::vector<std::string>{
                               "at 0.200 s: the panel asked AbortRequest(0), which the recorded "
                               "session never asked",
                               "at 0.200 s: the panel aborted WaitForIRQ(0) (line 8) 0.200 s "
                               "after it began; the recorded one returned with an interrupt "
                               "after 0.500 s"}));
}

// With "clock" timing an interrupt has a fixed time from the start of the replay, however late the
// panel begins its wait. One that finds no wait pending is not kept for the next wait; it is
// reported as lost.
TEST_F(ReplayTest, OnTheClockInterruptsComeAtTheirRecordedTimesAndOneWithNoWaitPendingIsLost) {
  Replay(AfterDiscovery({Wait(kGeneric, 1, 100), Wait(kGeneric, 100.5, 200),
                         Wait(kGeneric, 200.5, 300.5),
                         Wait(kGeneric, 300.6, 400, "0,\"lastError\":995")}),
         kClock);
  Discover();
  // Begun at 0 ms where the recorded wait began at 1. It still ends at 100, the recorded time of
  // the interrupt, which a duration of 99 ms would not give.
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
  // 300.5 ms falls between two steps of the manual clock and comes at the later one.
  AdvanceTo(301);
  EXPECT_EQ(second.Get().value, 1U);

  // The fourth recorded wait ended with 995, which is no event, so nothing on the clock will end
  // this one.
  BlockingCall third = StartWait(kGeneric);
  ASSERT_TRUE(WaitUntilPending(kGeneric));
  AdvanceTo(500);
  EXPECT_EQ(cardsim_has_pending(kGeneric), 1) << "an abort is the panel's own, never replayed";
  EXPECT_EQ(AbortRequest(kGeneric), 1U);
  EXPECT_EQ(third.Get().lastError, 995U);
  // The abort is a divergence although the recorded wait was aborted, because the recording holds
  // no AbortRequest line of its own.
  EXPECT_EQ(Divergences(),
            (std::vector<std::string>{"at 0.200 s: the panel did not receive the interrupt of "
                                      "card 0 (line 9): no wait was pending",
                                      "at 0.500 s: the panel asked AbortRequest(0), which the "
                                      "recorded session never asked"}));
}

TEST_F(ReplayTest, OnTheClockInterruptsCloserThanAMillisecondAreLostAndTheVerdictSaysSo) {
  // The returns are at 10.1, 10.2, 10.3, 10.4 and 10.5 ms, all inside the one step of the clock
  // from 10 to 11.
  std::initializer_list<std::string> fast = {
      Wait(kGeneric, 10, 10.1), Wait(kGeneric, 10.15, 10.2), Wait(kGeneric, 10.25, 10.3),
      Wait(kGeneric, 10.35, 10.4), Wait(kGeneric, 10.45, 10.5)};
  Replay(AfterDiscovery(fast), kClock);
  BlockingCall wait = StartWait(kGeneric);
  ASSERT_TRUE(WaitUntilPending(kGeneric));
  AdvanceTo(11);  // all five fall due while one wait is pending
  EXPECT_EQ(wait.Get().value, 1U);
  const std::vector<std::string> divergences = Divergences();
  // Four losses of the same kind in a row are drawn together into one line, with their time span
  // and line numbers.
  EXPECT_EQ(divergences, std::vector<std::string>{"card 0: 4 interrupts not received: no wait was "
                                                  "pending, 0.010 s to 0.011 s, lines 9 to 12"});
  const std::vector<std::string> lines = cardsim::DescribeReplay();
  // The heading counts the divergences and not the lines below it: 4, though one line follows.
  // That line is the last, so the heading is the last but one.
  EXPECT_EQ(lines[lines.size() - 2], "4 divergences:") << "no 'no divergence'";
}

TEST_F(ReplayTest, OnTheClockAFailedWaitFailsWithItsErrorWhetherOrNotAWaitIsPendingThen) {
  Replay(AfterDiscovery({Wait(kGeneric, 1, 100, "0,\"lastError\":31"),
                         Wait(kGeneric, 150, 150, "0,\"lastError\":1450"),
                         Wait(kGeneric, 300, 300, "0,\"lastError\":1")}),
         kClock);
  BlockingCall pending = StartWait(kGeneric);
  ASSERT_TRUE(WaitUntilPending(kGeneric));
  // A failure at its time ends the pending wait just as an interrupt would, with the recorded
  // error 31.
  AdvanceTo(100);
  EXPECT_EQ(pending.Get().lastError, 31U);

  AdvanceTo(200);  // the failure at 150 ms answers the next wait
  // Unlike an interrupt, a failure that finds no wait is kept. This wait returns at once, so it is
  // not checked for being pending first.
  BlockingCall late = StartWait(kGeneric);
  EXPECT_EQ(late.Get().lastError, 1450U);

  BlockingCall next = StartWait(kGeneric);
  ASSERT_TRUE(WaitUntilPending(kGeneric));
  // Past the 300 ms of the recorded error 1. That line is a refusal, which depends on a request
  // being pending, so the clock does not hand it out.
  AdvanceTo(400);
  EXPECT_EQ(cardsim_has_pending(kGeneric), 1)
      << "error 1 answered a second request: the bank gives it itself";
}

TEST_F(ReplayTest, OnTheClockASpeedScalesTheRecordedTimes) {
  const std::string recording = AfterDiscovery({Wait(kGeneric, 1, 100)});
  struct {
    const char* speed;
    // The recorded time 100 ms divided by the speed, counted from the start of the replay. The
    // wait's own duration of 99 ms plays no part, so at speed 1 it is due at 100 and not at 99.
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
  // The temperature read at 300 ms sets the recording's length, so a round takes 300 ms and the
  // interrupt comes at 100, 100 + 300 and 100 + 600.
  for (const std::int64_t dueMs : {100, 400, 700}) {
    BlockingCall wait = StartWait(kGeneric);
    ASSERT_TRUE(WaitUntilPending(kGeneric));
    AdvanceTo(dueMs - 1);
    EXPECT_EQ(cardsim_has_pending(kGeneric), 1);
    AdvanceTo(dueMs);
    EXPECT_EQ(wait.Get().value, 1U) << dueMs;
  }
}

// Reads are answered by their place in the recording and not by its times: the clock stands at 0
// while the values recorded at 100 to 400 ms are handed out. A read beyond the recorded ones gets
// the default value and is a divergence.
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

  // Gives the divergence below a time of its own, 1.234 s.
  AdvanceTo(1234);
  // The two recorded temperatures are used up, so the third read gets 0.0, the default, and not
  // the last recorded value.
  EXPECT_EQ(WDGReadTemp(kWatchdog), 0.0);
  EXPECT_EQ(Divergences(), std::vector<std::string>{
                               "at 1.234 s: the panel asked WDGReadTemp(3), which the recorded "
                               "session asked only 2 times (the last at line 9)"});
}

// One run of the panel's reads. The divergences during the run and those in the verdict are kept
// apart because a missing read can be told only at the end, while one too many shows at once.
struct ClickCase {
  const char* name;
  std::vector<std::string> ops;  // the panel's reads after discovery
  // Doubles for both operations, so that a status such as 5 can stand in one list with the
  // temperatures.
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
    // Loads the recording afresh, so that the reads used up by one case are there again for the
    // next.
    Replay(recording);
    Discover();
    std::vector<double> answers;
    for (const std::string& op : each.ops) {
      answers.push_back(op == "WDGReadTemp" ? WDGReadTemp(kWatchdog)
                                            : static_cast<double>(WDGReadStatus(kWatchdog)));
    }
    EXPECT_EQ(answers, each.answers);
    // In "one fewer" this list is empty although a read is missing: as long as the panel runs, it
    // may still ask.
    EXPECT_EQ(Divergences(), each.divergences);
    EXPECT_EQ(FinalDivergences(), each.verdict);
  }
}

TEST_F(ReplayTest, PortReadsAnswerInTheirRecordedOrderAndThenTheLastOneStands) {
  // A port of the watchdog card, offset 4 from its base 0x300.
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
  // A fifth read, past the four recorded ones. Unlike a temperature, a port keeps its last
  // recorded value, and reading it again is no divergence.
  EXPECT_EQ(InPortB(kFlag), 0U) << "past the recorded reads, the last one stands";
  EXPECT_EQ(Divergences(), std::vector<std::string>{});
}

TEST_F(ReplayTest, AWaitTheRecordingNeverSawIsADivergence) {
  Replay(AfterDiscovery(
      {Cos(1, 50, "000001"), CallLine("AbortRequest", 60, 60, R"("card":1,"result":1)")}));
  Discover();
  // Six bytes: two groups of three, the size the wait below asks for.
  std::array<std::uint8_t, 6> data{};
  SetLastError(0);
  // Returns at once on the test's thread, since the card can't serve two groups. It is held
  // against the recorded wait for one group, and the divergence names both.
  EXPECT_EQ(COSWaitForIRQ(kChangeOfState, 2, data.data()), 0U) << "the card has one group";
  // The recording has no plain WaitForIRQ on this card, so nothing will end it by itself and it
  // needs a thread of its own. The abort that ends it was recorded, so that call is no divergence.
  BlockingCall generic(kChangeOfState, [] { return WaitForIRQ(kChangeOfState); });
  ASSERT_TRUE(WaitUntilPending(kChangeOfState));
  AdvanceTo(60);
  EXPECT_EQ(AbortRequest(kChangeOfState), 1U);
  EXPECT_EQ(generic.Get().lastError, 995U);
  // There are four cards, so number 9 does not exist and the call returns without waiting. It is
  // still reported as a wait not in the recording.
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

// The recorded answer 43605 is 0xAA55. A single such read is taken to hold for the whole session,
// so a port with no recorded read gives the same answer.
TEST_F(ReplayTest, APortReadOf0xAA55MeansThePortDriverIsMissing) {
  Replay(RecordingOf({CallLine("GetNumCards", 0.01, 0.012, R"("result":0)"),
                      CallLine("InPortB", 0.02, 0.021, R"("port":97,"result":43605)")}));
  EXPECT_EQ(GetNumCards(), 0U);
  EXPECT_EQ(InPortB(0x61), kPortDriverMissing);
  EXPECT_EQ(InPortB(0x300), kPortDriverMissing) << "every port, as the bank's default";
}

// Checks the full text of the command, because people read it. Card 0 has four recorded calls: its
// query, two waits and an abort. GetNumCards belongs to no card and is counted under "other
// calls".
TEST_F(ReplayTest, TheReplayCommandShowsWhereEachCardStands) {
  Replay(AfterDiscovery({Wait(kGeneric, 0, 100), Wait(kGeneric, 101, 200, "0,\"lastError\":995"),
                         CallLine("AbortRequest", 199, 199, R"("card":0,"result":1)"),
                         Read("WDGReadTemp", 300, "36.5")}),
         "replay_speed = 2");
  Discover();
  // Recorded as 100 ms, so at speed 2 it lasts 50. Asked at 20 ms, the command must show 0.030 s
  // left. A pending wait is not yet counted as answered, so card 0 has its query alone: 1 of 4.
  BlockingCall wait = StartWait(kGeneric);
  ASSERT_TRUE(WaitUntilPending(kGeneric));
  AdvanceTo(20);
  // Lines too long for one literal are split in two.
  // NOLINTBEGIN(bugprone-suspicious-missing-comma)
  EXPECT_EQ(
      cardsim::control::Answer("replay", std::chrono::milliseconds(0)),
      (std::vector<std::string>{
          "replaying the recording started 2026-12-21T04:10:00.123Z, each call as "
          "recorded, at speed 2, 0.020 s in",
          "card 0: 1 of 4 recorded calls answered; WaitForIRQ(0) (line 8) pending, which "
          "ends in 0.030 s (the recorded one returned with an interrupt); next "
          "WaitForIRQ(0) (line 9), which waits for the panel to begin it",
          "card 1: 1 of 1 recorded call answered", "card 2: 1 of 1 recorded call answered",
          "card 3: 2 of 3 recorded calls answered; next WDGReadTemp(3) (line 11), which "
          "waits for the panel to ask it",
          "other calls: 1 of 1 recorded call answered", "total: 6 of 10 recorded calls answered",
          "no divergence so far, 4 recorded calls still to come"}));
  // NOLINTEND(bugprone-suspicious-missing-comma)
  AdvanceTo(50);
  EXPECT_EQ(wait.Get().value, 1U);
  // The second recorded wait was aborted, so the text gives no remaining time for it but names the
  // panel's abort as what will end it.
  BlockingCall aborted = StartWait(kGeneric);
  ASSERT_TRUE(WaitUntilPending(kGeneric));
  const std::vector<std::string> lines =
      cardsim::control::Answer("replay", std::chrono::milliseconds(0));
  ASSERT_GT(lines.size(), 1U);
  EXPECT_EQ(lines[1],
            "card 0: 2 of 4 recorded calls answered; WaitForIRQ(0) (line 9) pending, which waits "
            "for the panel to abort; next AbortRequest(0) (line 10), which waits for the panel to "
            "ask it");
  // Loading a scenario replaces the replay in the bank, after which the command has a single line
  // to give.
  cardsim::LoadScenarioText("");
  EXPECT_EQ(cardsim::control::Answer("replay", std::chrono::milliseconds(0)),
            std::vector<std::string>{"the bank replays no recording"});
}

// A customer's session: "Detect Generic IRQs" clicked at 1 s, its worker (thread 20) taking two
// interrupts; clicked again at 3 s, the second worker (thread 21) refused for the request
// pending; an interrupt 35 ms after that; "Abort IRQ Detect" at 7.999 s.
const std::string kRefusedSecondClick = AfterDiscovery(
    {OnThread(20, Wait(kGeneric, 1000, 1100)), OnThread(20, Wait(kGeneric, 1100.1, 1200)),
     OnThread(21, Wait(kGeneric, 3000, 3000, "0,\"lastError\":1")),
     OnThread(20, Wait(kGeneric, 1200.1, 3035)),
     CallLine("AbortRequest", 7999, 7999, R"("card":0,"result":1)"),
     OnThread(20, Wait(kGeneric, 3035.1, 8000, "0,\"lastError\":995"))});

// One pace at which the panel's user clicks through kRefusedSecondClick, in milliseconds from the
// start of the replay.
struct PaceCase {
  const char* name;
  std::int64_t firstClickMs;
  // When the second request is made and refused. The interrupt that followed it in the recording
  // is expected 35 ms after this time.
  std::optional<std::int64_t> secondClickMs;  // none: the click not made
  std::int64_t abortMs;
  std::vector<std::string> divergences;  // once the panel is gone
};

TEST_F(ReplayTest, AnInterruptThatFollowedAClickComesThatLongAfterTheReplayedClickAtAnyPace) {
  // Times are absolute, so delays add up: with 1.5 s more before every click, the clicks move from
  // 1000, 3000 and 7999 to 2500, 6000 and 12499. In the last row the interrupt loses its cause:
  // the third wait, begun at 1200, is still pending when the abort comes 6.799 s later.
  const PaceCase cases[] = {
      {"at the recorded pace", 1000, 3000, 7999, {}},
      {"with 1.5 s more before every click", 2500, 6000, 12499, {}},
      {"with the first click 10 s late", 11000, 13000, 17999, {}},
      {"with the second click not made",
       1000,
       std::nullopt,
       7999,
       {"at 7.999 s: the panel aborted WaitForIRQ(0) (line 11) 6.799 s after it began; the "
        "recorded one returned with an interrupt after 1.835 s, and this one waited for the "
        "panel to begin WaitForIRQ(0) (line 10)",
        "the panel met no refusal of WaitForIRQ(0) (line 10): the recorded session began it at "
        "3.000 s while card 0 had a request pending, and it was refused, which the interrupt at "
        "3.035 s followed",
        "the panel did not begin WaitForIRQ(0) (line 13), which the recorded session began at "
        "3.035 s"}},
  };
  for (const PaceCase& each : cases) {
    SCOPED_TRACE(each.name);
    Replay(kRefusedSecondClick);
    Discover();
    const std::int64_t first = each.firstClickMs;
    AdvanceTo(first);
    BlockingCall one = StartWait(kGeneric);
    ASSERT_TRUE(WaitUntilPending(kGeneric));
    // The first two waits end by their own recorded durations, 100 ms and 99.9 ms, the latter at
    // the next whole millisecond. They depend on the first click alone.
    AdvanceTo(first + 100);
    EXPECT_EQ(one.Get().value, 1U);
    BlockingCall two = StartWait(kGeneric);
    ASSERT_TRUE(WaitUntilPending(kGeneric));
    AdvanceTo(first + 200);
    EXPECT_EQ(two.Get().value, 1U);
    BlockingCall three = StartWait(kGeneric);
    ASSERT_TRUE(WaitUntilPending(kGeneric));
    EXPECT_EQ(cardsim::DescribeReplay()[1],
              "card 0: 3 of 7 recorded calls answered; WaitForIRQ(0) (line 11) pending, which "
              "waits for the panel to begin WaitForIRQ(0) (line 10), which the recorded one "
              "followed; next WaitForIRQ(0) (line 10), a refusal, which waits for the panel to "
              "begin it while a request is pending");
    if (each.secondClickMs) {
      AdvanceTo(*each.secondClickMs);
      // In the row with slower clicks the wait began at 2700 and would have ended by its own
      // duration at 4535. That it is still pending at 6000 shows that it follows the click.
      EXPECT_EQ(cardsim_has_pending(kGeneric), 1) << "it waits for the second click";
      SetLastError(0);
      // The second click: the bank refuses it because a request is pending, and this refusal
      // starts the 35 ms.
      EXPECT_EQ(WaitForIRQ(kGeneric), 0U);
      EXPECT_EQ(GetLastError(), 1U);
      AdvanceTo(*each.secondClickMs + 34);
      EXPECT_EQ(cardsim_has_pending(kGeneric), 1);
      AdvanceTo(*each.secondClickMs + 35);
      EXPECT_EQ(three.Get().value, 1U) << "35 ms after the second click";
      // Recorded as ended by an abort, so it stays until the panel makes its own abort at the end
      // of the row.
      BlockingCall four = StartWait(kGeneric);
      ASSERT_TRUE(WaitUntilPending(kGeneric));
      AdvanceTo(each.abortMs);
      EXPECT_EQ(AbortRequest(kGeneric), 1U);
      EXPECT_EQ(four.Get().lastError, 995U);
      EXPECT_EQ(cardsim::DescribeReplay().back(), "no divergence");
    } else {
      AdvanceTo(each.abortMs);
      // Without the second click the wait does not fall back on its recorded duration, which would
      // have ended it at 3035.
      EXPECT_EQ(cardsim_has_pending(kGeneric), 1) << "its cause never came";
      EXPECT_EQ(AbortRequest(kGeneric), 1U);
      EXPECT_EQ(three.Get().lastError, 995U);
    }
    EXPECT_EQ(FinalDivergences(), each.divergences);
  }
}

// Three recordings in turn: a refusal that comes earlier than recorded, a recorded refusal that
// the panel does not bring about, and a refusal that was not recorded. In each the bank itself
// decides whether a request is refused; the recording is what that is compared with.
TEST_F(ReplayTest, ARecordedRefusalAnswersOnlyAWaitTheBankRefusesItself) {
  // The second click early, while the first wait is pending: refused, and the first worker's
  // waits go on as recorded.
  Replay(kRefusedSecondClick);
  Discover();
  AdvanceTo(1000);
  BlockingCall one = StartWait(kGeneric);
  ASSERT_TRUE(WaitUntilPending(kGeneric));
  AdvanceTo(1050);
  SetLastError(0);
  EXPECT_EQ(WaitForIRQ(kGeneric), 0U);
  EXPECT_EQ(GetLastError(), 1U);
  AdvanceTo(1100);
  EXPECT_EQ(one.Get().value, 1U);
  // The second wait ends at 1200. The third, begun then, lasts its recorded 1834.9 ms and ends at
  // 3035: the click it followed had already been made when it began, so there is nothing left to
  // wait for.
  for (const std::int64_t dueMs : {1200, 3035}) {
    BlockingCall next = StartWait(kGeneric);
    ASSERT_TRUE(WaitUntilPending(kGeneric));
    AdvanceTo(dueMs - 1);
    EXPECT_EQ(cardsim_has_pending(kGeneric), 1);
    AdvanceTo(dueMs);
    EXPECT_EQ(next.Get().value, 1U) << "its own duration, its cause long made";
  }
  EXPECT_EQ(Divergences(), std::vector<std::string>{});

  // With no request pending, a recorded refusal left over answers nothing: the wait blocks.
  Replay(AfterDiscovery({OnThread(20, Wait(kGeneric, 1000, 1100)),
                         OnThread(21, Wait(kGeneric, 3000, 3000, "0,\"lastError\":1")),
                         CallLine("AbortRequest", 7999, 7999, R"("card":0,"result":1)"),
                         OnThread(20, Wait(kGeneric, 1100.1, 8000, "0,\"lastError\":995"))}));
  Discover();
  for (const std::int64_t clickMs : {0, 1000}) {
    AdvanceTo(clickMs);
    BlockingCall wait = StartWait(kGeneric);
    ASSERT_TRUE(WaitUntilPending(kGeneric));
    if (clickMs == 0) {
      AdvanceTo(100);
      EXPECT_EQ(wait.Get().value, 1U);
    } else {
      // Well past 3000 ms, the recorded time of the refusal.
      AdvanceTo(8000);
      EXPECT_EQ(cardsim_has_pending(kGeneric), 1) << "the recorded refusal is not its answer";
      EXPECT_EQ(AbortRequest(kGeneric), 1U);
      EXPECT_EQ(wait.Get().lastError, 995U);
    }
  }
  // No interrupt followed this refusal in the recording, so the message ends without naming one.
  EXPECT_EQ(FinalDivergences(),
            std::vector<std::string>{
                "the panel met no refusal of WaitForIRQ(0) (line 9): the recorded session began "
                "it at 3.000 s while card 0 had a request pending, and it was refused"});

  // A refusal the recorded session never had.
  Replay(AfterDiscovery({Wait(kGeneric, 10, 500, "0,\"lastError\":995"),
                         CallLine("AbortRequest", 499, 499, R"("card":0,"result":1)")}));
  // Here the recording has one wait and its abort, so the refusal that follows has no counterpart.
  BlockingCall first = StartWait(kGeneric);
  ASSERT_TRUE(WaitUntilPending(kGeneric));
  AdvanceTo(20);
  SetLastError(0);
  EXPECT_EQ(WaitForIRQ(kGeneric), 0U);
  EXPECT_EQ(GetLastError(), 1U) << "the bank refuses it itself";
  EXPECT_EQ(AbortRequest(kGeneric), 1U);
  EXPECT_EQ(first.Get().lastError, 995U);
  // Reported at once and not in the verdict alone. The first wait and its abort went as recorded
  // and are not named.
  EXPECT_EQ(Divergences(), std::vector<std::string>{
                               "at 0.020 s: the panel began WaitForIRQ(0) while card 0 had a "
                               "request pending, and the bank refused it: the recorded session "
                               "had no such refusal"});
}

// Port 683 is 0x2AB, which lies 11 above the base 0x2A0 of the change-of-state card.
std::string Write(double atMs, int value) {
  return CallLine("OutPortB", atMs, atMs, R"("port":683,"value":)" + std::to_string(value));
}

// How often the panel writes and pets in one run, and what the verdict must then say. The values
// matter as well as the number of writes.
struct QuietCase {
  const char* name;
  std::vector<int> writes;  // to the change-of-state card's acknowledge port, 0x2AB
  int pets;
  std::vector<std::string> divergences;  // once the panel is gone
};

TEST_F(ReplayTest, AWriteOfThePortsLastValueOrAPetBeyondTheRecordedOnesChangesNothing) {
  const std::string recording = AfterDiscovery(
      {Write(100, 0), Write(200, 0), CallLine("WDGPet", 300, 300, R"("card":3,"result":1)"),
       CallLine("WDGPet", 400, 400, R"("card":3,"result":1)")});
  const QuietCase cases[] = {
      {"as recorded", {0, 0}, 2, {}},
      {"more writes of the same value, more pets", {0, 0, 0, 0}, 5, {}},
      {"a write fewer", {0}, 2, {}},
      {"a write of another value beyond the recorded ones",
       {0, 0, 5},
       2,
       {"at 0.000 s: the panel wrote 0x05 with OutPortB(0x2AB), which the recorded session asked "
        "only 2 times, the last writing 0x00 (line 9)"}},
      {"a recorded write with another value",
       {0, 7},
       2,
       {"at 0.000 s: the panel wrote 0x07 with OutPortB(0x2AB) where the recorded session wrote "
        "0x00 (line 9)"}},
      {"a pet fewer",
       {0, 0},
       1,
       {"the panel did not ask WDGPet(3) (line 11), which the recorded session asked at 0.400 s"}},
  };
  for (const QuietCase& each : cases) {
    SCOPED_TRACE(each.name);
    Replay(recording);
    Discover();
    for (const int value : each.writes) OutPortB(0x2AB, static_cast<std::uint8_t>(value));
    // Pets beyond the two recorded ones must succeed as well; the row with five checks that.
    for (int pet = 0; pet < each.pets; ++pet) EXPECT_EQ(WDGPet(kWatchdog), 1U);
    EXPECT_EQ(FinalDivergences(), each.divergences);
  }
}

TEST_F(ReplayTest, ARunOfTheSameDivergenceIsOneLineAndTheReportShowsTheFirst100Kinds) {
  // 1,200 waits never begun; two reads of the watchdog card's last port and two of the port
  // after it; 105 ports read once each.
  std::string recording = AfterDiscovery({});
  for (int wait = 0; wait < 1200; ++wait)
    recording += OnThread(20, Wait(kGeneric, 1000 + wait, 1000.5 + wait)) + "\n";
  // The watchdog card's base is 0x300. Port 0x30F is still counted as that card's, and 0x310 falls
  // under "other calls", so the two pairs make two separate lines.
  for (const std::uint32_t port : {0x30F, 0x30F, 0x310, 0x310})
    recording += Port(3000, port, 1) + "\n";
  // 105 different ports with one read each. Nothing can be merged, so each is a kind of its own.
  for (std::uint32_t port = 0x400; port < 0x400 + 105; ++port)
    recording += Port(4000, port, 1) + "\n";
  Replay(recording);
  Discover();
  const std::vector<std::string> report = FinalReport();
  const std::vector<std::string> divergences = DivergencesOf(report);
  // The kinds are 1 run of waits, 2 pairs of port reads and 105 single reads, 108 in all. The
  // first 100 are shown and one closing line stands for the other 8.
  ASSERT_EQ(divergences.size(), 101U);
  // The heading stands just above the 101 lines, so it is 102 from the end. It counts every
  // divergence, shown or not: 1200 + 2 + 2 + 105 = 1309.
  EXPECT_EQ(report[report.size() - 102], "1,309 divergences:");
  EXPECT_EQ(divergences[0],
            "card 0: 1,200 recorded WaitForIRQ(0) never begun, 1.000 s to 2.199 s, lines 8 to "
            "1,207");
  EXPECT_EQ(divergences[1],
            "card 3: 2 recorded InPortB(0x30F) never asked, 3.000 s to 3.000 s, lines 1,208 to "
            "1,209");
  EXPECT_EQ(divergences[2],
            "other calls: 2 recorded InPortB(0x310) never asked, 3.000 s to 3.000 s, lines 1,210 "
            "to 1,211");
  // A kind that occurs once keeps the full sentence for a single call, where the line number is
  // written without a comma, unlike the numbers in the merged lines.
  EXPECT_EQ(divergences[3],
            "the panel did not ask InPortB(0x400) (line 1212), which the recorded session asked "
            "at 4.000 s");
  EXPECT_EQ(divergences.back(), "and 8 more kinds: 8 divergences not shown");
}

}  // namespace
