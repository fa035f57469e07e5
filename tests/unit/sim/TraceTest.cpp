#include <string>
#include <vector>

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
  EXPECT_EQ(cardsim_take_trace(nullptr, 0), 0U);
}

}  // namespace
