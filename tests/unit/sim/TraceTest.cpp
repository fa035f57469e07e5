/*
 * Checks how calls to the simulated card driver are recorded as text, one line per call, and how
 * that text is handed out. The fixture tests use the shared trace: they start it, make driver
 * calls and take the lines, and the teardown stops it again. The ring tests build a Trace of their
 * own, one of them with a limit of 33 bytes, so that dropped and returned lines can be followed
 * one by one.
 */
#include <string>
#include <vector>

#include "sim/Trace.h"
#include "tests/support/Query.h"
#include "tests/unit/sim/SimTest.h"

namespace {

using Lines = std::vector<std::string>;

class TraceTest : public SimTest {
 protected:
  void SetUp() override { Load(kMixedBank); }
  void TearDown() override { cardsim_stop_trace(); }
};

TEST_F(TraceTest, EveryOperationLeavesOneLineInOrder) {
  // Made before the trace starts, so the expected list holds just one GetNumCards().
  GetNumCards();
  cardsim_start_trace();
  std::uint8_t data[6];
  GetNumCards();
  QueryCardInfoOf(1);
  WDGHandleIRQ(3, 5);  // pending, so the waits below fail at once
  WaitForIRQ(3);
  COSWaitForIRQ(2, 1, data);  // a group count the card lacks: fails at once
  AbortRequest(3);
  WDGInit(3);
  WDGSetTimeout(3, 2000.0, 2.08333);
  WDGSetResetDuration(3, 1.0, 2.08333);
  WDGStart(3);
  WDGPet(3);
  WDGStop(3);
  WDGReadTemp(3);
  WDGReadStatus(3);
  EmergencyReboot();
  InPortB(0x61);
  OutPortB(0x2CB, 0x00);
  // The port is wider than 16 bits, yet its line must show the full number.
  OutPortB(0x10000, 0xAB);
  EXPECT_EQ(
      cardsim::TakeTrace(),
      (Lines{"GetNumCards()", "QueryCardInfo(1, 256)", "WDGHandleIRQ(3, 5)", "WaitForIRQ(3)",
             "COSWaitForIRQ(2, 1)", "AbortRequest(3)", "WDGInit(3)",
             "WDGSetTimeout(3, 2000, 2.08333)", "WDGSetResetDuration(3, 1, 2.08333)", "WDGStart(3)",
             "WDGPet(3)", "WDGStop(3)", "WDGReadTemp(3)", "WDGReadStatus(3)", "EmergencyReboot()",
             "InPortB(0x61)", "OutPortB(0x2CB, 0x00)", "OutPortB(0x10000, 0xAB)"}));
  EXPECT_EQ(cardsim::TakeTrace(), Lines{}) << "taking clears it";
}

TEST_F(TraceTest, ATakeThatDoesNotFitCopiesNothingAndKeepsTheTrace) {
  cardsim_start_trace();
  WDGInit(3);
  const std::string expected = "WDGInit(3)\n";
  // One byte short: the line takes 11 bytes and the buffer has 10. The take answers the size it
  // needs, and the '#' fill shows that nothing was written.
  std::string buffer(expected.size() - 1, '#');
  EXPECT_EQ(cardsim_take_trace(buffer.data(), buffer.size()), expected.size());
  EXPECT_EQ(buffer, std::string(expected.size() - 1, '#'));
  buffer.assign(expected.size(), '#');
  EXPECT_EQ(cardsim_take_trace(buffer.data(), buffer.size()), expected.size());
  EXPECT_EQ(buffer, expected);
  EXPECT_EQ(cardsim_take_trace(nullptr, 0), 0U);
}

TEST_F(TraceTest, AStoppedTraceDropsItsLinesAndRecordsNothing) {
  cardsim_start_trace();
  WDGInit(3);
  cardsim_stop_trace();
  WDGInit(3);
  // A take that does not fit answers the size needed, so 0 for an empty buffer means that no line
  // is held.
  EXPECT_EQ(cardsim_take_trace(nullptr, 0), 0U);
}

}  // namespace

// The bound on its own, small enough to see every line.
TEST(TraceRingTest, ItKeepsTheNewestLinesAndSaysAtItsHeadHowManyWentBefore) {
  cardsim::Trace trace(3 * std::string("WDGInit(0)\n").size());
  trace.Start();
  for (int card = 0; card < 5; ++card) trace.Add<driver::operations::WDGInit>(card);
  std::string taken(256, '\0');
  taken.resize(trace.Take(taken.data(), taken.size()));
  EXPECT_EQ(taken,
            "(2 earlier lines dropped: the trace keeps its newest 33 bytes)\n"
            "WDGInit(2)\nWDGInit(3)\nWDGInit(4)\n");
  std::string again(256, '\0');
  EXPECT_EQ(trace.Take(again.data(), again.size()), 0U) << "a take starts the count again";

  // Given back, the lines go before the ones added since, and the bound still holds.
  trace.Add<driver::operations::WDGInit>(5);
  trace.GiveBack(taken);
  again.resize(trace.Take(again.data(), again.size()));
  EXPECT_EQ(again,
            "(3 earlier lines dropped: the trace keeps its newest 33 bytes)\n"
            "WDGInit(3)\nWDGInit(4)\nWDGInit(5)\n");
}

TEST(TraceRingTest, ATakeGivenBackWhileTheTraceIsOffIsDropped) {
  cardsim::Trace trace;
  trace.Start();
  trace.Add<driver::operations::WDGInit>(1);
  std::string taken(64, '\0');
  taken.resize(trace.Take(taken.data(), taken.size()));
  trace.Stop();
  trace.GiveBack(taken);
  EXPECT_EQ(trace.Take(nullptr, 0), 0U);
}

TEST_F(TraceTest, TheBanksTraceKeepsItsNewest32MiB) {
  cardsim_start_trace();
  const std::string line = "InPortB(0x61)\n";
  // A line has 14 bytes, so 2396745 whole lines fit into 33554432 bytes with 2 left over. The 1000
  // extra calls push out exactly 1000 lines.
  const std::size_t lines = cardsim::kMostTraceBytes / line.size() + 1000;
  for (std::size_t i = 0; i < lines; ++i) InPortB(0x61);
  const Lines taken = cardsim::TakeTrace();
  ASSERT_FALSE(taken.empty());
  const std::size_t kept = cardsim::kMostTraceBytes / line.size();
  EXPECT_EQ(taken.front(),
            "(" + std::to_string(lines - kept) +
                " earlier lines dropped: the trace keeps its newest 33554432 bytes)");
  // The extra entry is the notice at the head, which does not count towards the limit.
  EXPECT_EQ(taken.size(), kept + 1);
  EXPECT_EQ(taken.back(), "InPortB(0x61)");
}
