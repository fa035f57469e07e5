// Run with CARDSIM_REPLAY naming the sample recording, on the real clock.

#include <gtest/gtest.h>

#include "driver/TALWDM.h"
#include "sim/CardSimControl.h"
#include "tests/support/BlockingCall.h"
#include "tests/support/Query.h"

namespace {

// Loads nothing itself: the bank must already hold the sample when the first call is made.
TEST(ReplayEnvironmentTest, TheBankIsTheOneTheRecordingCardsimReplayNamesWasMadeOn) {
  ASSERT_EQ(GetNumCards(), 3U);
  EXPECT_EQ(QueryCardInfoOf(0).name, "Generic Card");
  EXPECT_EQ(QueryCardInfoOf(1).deviceId, 0x7A10U);
  const CardInfo watchdog = QueryCardInfoOf(2);
  EXPECT_EQ(watchdog.name, "Watchdog Card");
  EXPECT_EQ(watchdog.base, 0x300U);
  const std::vector<std::string> replay = cardsim::DescribeReplay();
  ASSERT_FALSE(replay.empty());
  // rfind from position 0 tests a prefix. The rest of the line is left out because it tells how
  // far the real clock has run.
  EXPECT_EQ(replay.front().rfind("replaying the recording started 2026-12-21T04:10:00.123Z, each "
                                 "call as recorded, at speed 1, ",
                                 0),
            0U);
  // Counted after the calls above; another call in this test can change the number.
  EXPECT_EQ(replay.back(), "no divergence so far, 47 recorded calls still to come");
}

// No clock is moved here, so the test really blocks for about half a second.
TEST(ReplayEnvironmentTest, OnTheRealClockTheRecordedInterruptsCome) {
  BlockingCall wait = StartWait(0);  // the sample's first wait returned 0.5 s after it began
  EXPECT_EQ(wait.Get().value, 1U);
}

}  // namespace
