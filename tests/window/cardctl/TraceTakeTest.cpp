// A trace of 20 MB taken through the control channel by cardctl.exe, the bank in this process.

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "cardctl/Ask.h"
#include "driver/KEVRA32.h"
#include "sim/CardSimControl.h"
#include "sim/control/Protocol.h"
#include "tests/window/cardctl/CardctlRun.h"
#include "tests/window/panel/WindowQuery.h"

namespace {

constexpr std::string_view kLine = "InPortB(0x61)\n";
// 20 MB, in whole lines.
constexpr std::size_t kTraceBytes = 20'000'000 / 14 * 14;

class TraceTakeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Before the bank's first use, which opens its channel.
    SetEnvironmentVariableA(cardsim::control::kChannelVariable, Channel().c_str());
    cardsim_start_trace();
  }

  static std::string Channel() { return "trace-take-" + std::to_string(GetCurrentProcessId()); }

  static std::string Filled() {
    std::string expected;
    while (expected.size() < kTraceBytes) {
      InPortB(0x61);
      expected += kLine;
    }
    return expected;
  }
};

TEST_F(TraceTakeTest, ALargeTraceArrivesWhole) {
  const std::string expected = Filled();
  const Outcome taken = Cardctl("trace take");
  EXPECT_EQ(taken.exitCode, 0U) << taken.err;
  EXPECT_EQ(taken.out.size(), expected.size());
  EXPECT_TRUE(taken.out == expected);
  EXPECT_EQ(cardsim_take_trace(nullptr, 0), 0U) << "handed over";
}

TEST_F(TraceTakeTest, ATakeLeftUnreadStaysInTheBank) {
  const std::string expected = Filled();
  std::string problem;
  HANDLE deaf = OpenChannel(Channel(), problem);
  ASSERT_NE(deaf, INVALID_HANDLE_VALUE) << problem;
  DWORD written = 0;
  WriteFile(deaf, "trace take\n", 11, &written, nullptr);
  // Taken for it; the bank gives up on it after a few seconds and keeps what it could not
  // deliver.
  ASSERT_TRUE(Eventually([] { return cardsim_take_trace(nullptr, 0) == 0; }));
  ASSERT_TRUE(Eventually([] { return cardsim_take_trace(nullptr, 0) == kTraceBytes; }));
  CloseHandle(deaf);
  const Outcome taken = Cardctl("trace take");
  EXPECT_EQ(taken.exitCode, 0U) << taken.err;
  EXPECT_TRUE(taken.out == expected) << taken.out.size();
}

}  // namespace
