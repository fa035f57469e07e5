// Each operation captured around the bank's own: its line in the recording, and what the caller
// gets back, which is what the bank gave.

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "driver/KEVRA32.h"
#include "driver/LastError.h"
#include "driver/Operations.h"
#include "recorder/Capture.h"
#include "sim/CardSimControl.h"
#include "tests/support/CardBank.h"
#include "tests/unit/recorder/RecordedFile.h"

namespace {

namespace ops = driver::operations;
using recorder::Capture;

// One operation's test: what names it, call makes it through Capture into the recording it is
// given, and line is what the recording must hold once Masked has put T for the thread and the
// times.
struct Case {
  const char* what;
  std::function<void(recorder::Recording&)> call;
  std::string line;
};

class CaptureTest : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override { ASSERT_EQ(cardsim::LoadScenarioText(kMixedBank), ""); }
};

// Runs once for each entry of kCases. The call has to have returned before Lines, which ends the
// recording and then reads the file back; file.Recording() must not be used after that.
TEST_P(CaptureTest, TheCallsLineHoldsItsArgumentsResultAndOutputs) {
  RecordedFile file;
  GetParam().call(file.Recording());
  const std::vector<std::string> lines = file.Lines();
  // A failed wait, the first of its error, is followed by the recorder's mark.
  const bool marked = GetParam().line.find("lastError") != std::string::npos;
  // lines[0] is the header and lines[1] the call's own line. A case whose expected line has a
  // lastError gets a third line, the mark, so a failed wait gives 3 lines and other calls give 2.
  ASSERT_EQ(lines.size(), marked ? 3U : 2U);
  EXPECT_EQ(Masked(lines[1]), GetParam().line);
  if (marked) {
    EXPECT_TRUE(lines[2].starts_with(R"({"note":"mark 1: )")) << lines[2];
  }
}

// The lines hold integers in decimal and buffers in hex: port 0x2CB is written as 715 and value
// 0xAB as 171, while the bytes 0x12, 0x34, 0xAB become "1234AB". Doubles keep their point, as
// 2000.0 does. OutPortB's line has no result.
const Case kCases[] = {
    {"GetNumCards", [](auto& r) { Capture<ops::GetNumCards>(r, &::GetNumCards); },
     R"({"op":"GetNumCards","thread":T,"call_us":T,"return_us":T,"result":4})"},
    {"QueryCardInfo",
     [](auto& r) {
       // nameSize goes in as the buffer's size and comes out as the name's, so the line needs
       // both: nameSizeIn is 256, taken before the call, and nameSize is 9, "Watchdog" with its
       // terminating zero. Only those 9 bytes of the buffer are recorded.
       std::uint32_t deviceId = 0, base = 0, nameSize = 256;
       char name[256];
       Capture<ops::QueryCardInfo>(r, &::QueryCardInfo, 3, &deviceId, &base, &nameSize, name);
     },
     R"({"op":"QueryCardInfo","thread":T,"call_us":T,"return_us":T,"card":3,"nameSizeIn":256,)"
     R"("result":1,"deviceId":31488,"base":768,"nameSize":9,"name":"5761746368646F6700"})"},
    {"QueryCardInfo, a name longer than its buffer",
     [](auto& r) {
       // The call still gives 9, the size the whole name needs, though the buffer has 4 bytes. The
       // recorded bytes must stop at the smaller size: 57617400 is "Wat" and a zero, and going by
       // 9 would read past the end of name.
       std::uint32_t deviceId = 0, base = 0, nameSize = 4;
       char name[4];
       Capture<ops::QueryCardInfo>(r, &::QueryCardInfo, 3, &deviceId, &base, &nameSize, name);
     },
     R"({"op":"QueryCardInfo","thread":T,"call_us":T,"return_us":T,"card":3,"nameSizeIn":4,)"
     R"("result":1,"deviceId":31488,"base":768,"nameSize":9,"name":"57617400"})"},
    {"QueryCardInfo, no such card",
     [](auto& r) {
       // The bank's cards are 0 to 3, so card 4 fails and leaves the outputs alone. Values other
       // than zero show that the line holds what the caller's variables really contain: 7, 8, 2
       // and "ab" as 6162.
       std::uint32_t deviceId = 7, base = 8, nameSize = 2;
       char name[2] = {'a', 'b'};
       Capture<ops::QueryCardInfo>(r, &::QueryCardInfo, 4, &deviceId, &base, &nameSize, name);
     },
     R"({"op":"QueryCardInfo","thread":T,"call_us":T,"return_us":T,"card":4,"nameSizeIn":2,)"
     R"("result":0,"deviceId":7,"base":8,"nameSize":2,"name":"6162"})"},
    {"WaitForIRQ",
     [](auto& r) {
       // Lets the wait succeed on this one thread; no other thread here raises an interrupt to end
       // it.
       cardsim_set_storm(0, 1);
       Capture<ops::WaitForIRQ>(r, &::WaitForIRQ, 0);
     },
     R"({"op":"WaitForIRQ","thread":T,"call_us":T,"return_us":T,"card":0,"result":1})"},
    {"WaitForIRQ, failed",
     [](auto& r) {
       // Makes the wait on card 0 fail with error 31. The lastError field appears in a wait's line
       // only when it failed, as the case before this one shows.
       cardsim_fail_wait(0, 1, 31);
       Capture<ops::WaitForIRQ>(r, &::WaitForIRQ, 0);
     },
     R"({"op":"WaitForIRQ","thread":T,"call_us":T,"return_us":T,"card":0,"result":0,)"
     R"("lastError":31})"},
    {"COSWaitForIRQ",
     [](auto& r) {
       std::uint8_t data[3] = {};
       // The wait blocks until the inputs change, so it needs a thread of its own. It uses data by
       // reference, which is why the join must come before the lambda returns.
       std::thread waiter([&] { Capture<ops::COSWaitForIRQ>(r, &::COSWaitForIRQ, 1, 1U, data); });
       const std::uint8_t inputs[] = {0x12, 0x34, 0xAB};
       // The inputs are set only once the wait is pending in the bank, so that the change happens
       // during the wait and ends it. One group takes 3 bytes.
       if (cardsim_wait_until_pending(1, 60000) != 0) cardsim_set_inputs(1, inputs, 3);
       waiter.join();
     },
     R"({"op":"COSWaitForIRQ","thread":T,"call_us":T,"return_us":T,"card":1,"groups":1,)"
     R"("result":1,"data":"1234AB"})"},
    {"AbortRequest", [](auto& r) { Capture<ops::AbortRequest>(r, &::AbortRequest, 2); },
     R"({"op":"AbortRequest","thread":T,"call_us":T,"return_us":T,"card":2,"result":0})"},
    {"WDGHandleIRQ", [](auto& r) { Capture<ops::WDGHandleIRQ>(r, &::WDGHandleIRQ, 3, 5U); },
     R"({"op":"WDGHandleIRQ","thread":T,"call_us":T,"return_us":T,"card":3,"action":5,)"
     R"("result":1})"},
    {"WDGSetTimeout",
     [](auto& r) { Capture<ops::WDGSetTimeout>(r, &::WDGSetTimeout, 3, 2000.0, 2.08333); },
     R"({"op":"WDGSetTimeout","thread":T,"call_us":T,"return_us":T,"card":3,"time":2000.0,)"
     R"("clockRate":2.08333,"result":2000.0})"},
    {"WDGSetResetDuration",
     [](auto& r) { Capture<ops::WDGSetResetDuration>(r, &::WDGSetResetDuration, 3, 0.1, 2.08333); },
     R"({"op":"WDGSetResetDuration","thread":T,"call_us":T,"return_us":T,"card":3,)"
     R"("duration":0.1,"clockRate":2.08333,"result":0.1})"},
    {"WDGReadTemp", [](auto& r) { Capture<ops::WDGReadTemp>(r, &::WDGReadTemp, 3); },
     R"({"op":"WDGReadTemp","thread":T,"call_us":T,"return_us":T,"card":3,"result":36.5})"},
    {"WDGReadStatus", [](auto& r) { Capture<ops::WDGReadStatus>(r, &::WDGReadStatus, 3); },
     R"({"op":"WDGReadStatus","thread":T,"call_us":T,"return_us":T,"card":3,"result":419})"},
    {"EmergencyReboot", [](auto& r) { Capture<ops::EmergencyReboot>(r, &::EmergencyReboot); },
     R"({"op":"EmergencyReboot","thread":T,"call_us":T,"return_us":T,"result":1})"},
    {"InPortB", [](auto& r) { Capture<ops::InPortB>(r, &::InPortB, 0x61U); },
     R"({"op":"InPortB","thread":T,"call_us":T,"return_us":T,"port":97,"result":0})"},
    {"OutPortB",
     [](auto& r) { Capture<ops::OutPortB>(r, &::OutPortB, 0x2CBU, std::uint8_t{0xAB}); },
     R"({"op":"OutPortB","thread":T,"call_us":T,"return_us":T,"port":715,"value":171})"},
};

INSTANTIATE_TEST_SUITE_P(Operations, CaptureTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) {
                           // GoogleTest takes only letters, digits and underscores in a test's
                           // name, so the commas and spaces go: "WaitForIRQ, failed" becomes
                           // WaitForIRQfailed. Two cases must still differ after that.
                           std::string name;
                           for (const char c : std::string(info.param.what)) {
                             // isalnum is undefined for negative values, which a plain char may
                             // have, hence the cast.
                             if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                           }
                           return name;
                         });

class CaptureOnTheBankTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(cardsim::LoadScenarioText(kMixedBank), ""); }
};

// Capture does its own work after the call, which could disturb the thread's last error. A failed
// call's error must reach the caller, and a successful call must leave the earlier one standing.
TEST_F(CaptureOnTheBankTest, TheCallerKeepsTheLastErrorTheCallLeft) {
  RecordedFile file;
  cardsim_fail_wait(0, 1, 31);
  // Cleared first, so that the 31 read below can only come from the wait.
  SetLastError(0);
  EXPECT_EQ(Capture<ops::WaitForIRQ>(file.Recording(), &::WaitForIRQ, 0), 0U);
  EXPECT_EQ(GetLastError(), 31U);
  // A value that nothing here sets otherwise: it must still be there after a call that succeeds.
  SetLastError(77);
  EXPECT_EQ(Capture<ops::GetNumCards>(file.Recording(), &::GetNumCards), 4U);
  EXPECT_EQ(GetLastError(), 77U);
}

TEST_F(CaptureOnTheBankTest, TheFirstLineNamesTheFormatAndTheLibraries) {
  RecordedFile file;
  // No call is made, so the header alone is in the file. The library paths are the ones
  // RecordedFile passes as its header fields.
  const auto header = nlohmann::json::parse(file.Lines().at(0));
  EXPECT_EQ(header["format"], "irqpanel-recording");
  EXPECT_EQ(header["version"], 1);
  EXPECT_EQ(header["TALWDM"], "C:\\T\\TALWDM.dll");
  EXPECT_EQ(header["KEVRA32"], "C:\\T\\KEVRA32.dll");
  // Checks the form only: a UTC time with three digits of milliseconds.
  EXPECT_TRUE(std::regex_match(header["started"].get<std::string>(),
                               std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)")));
}

// A wait that blocks has its return time when it ended, and its line after those of the calls
// made while it blocked.
TEST_F(CaptureOnTheBankTest, AWaitsLineComesWhenItReturns) {
  RecordedFile file;
  std::thread waiter([&] { Capture<ops::WaitForIRQ>(file.Recording(), &::WaitForIRQ, 0); });
  // Without this the GetNumCards call could start before the wait did, and the order of their
  // call_us would be left to chance.
  ASSERT_EQ(cardsim_wait_until_pending(0, 60000), 1);
  Capture<ops::GetNumCards>(file.Recording(), &::GetNumCards);
  // Sleeps at least 20 ms between the end of GetNumCards and the interrupt, which gives the 20000
  // microseconds expected between the two return times below.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  cardsim_raise_interrupt(0);
  waiter.join();
  // Read only after the join, since Lines destroys the recording that the waiter is still writing
  // to.
  const std::vector<std::string> lines = file.Lines();
  ASSERT_EQ(lines.size(), 3U);
  const auto counted = nlohmann::json::parse(lines[1]);
  const auto wait = nlohmann::json::parse(lines[2]);
  EXPECT_EQ(counted["op"], "GetNumCards");
  EXPECT_EQ(wait["op"], "WaitForIRQ");
  // The lines stand in the order the calls returned, while call_us tells the order they began, so
  // here the later line has the earlier start.
  EXPECT_LT(wait["call_us"], counted["call_us"]);
  EXPECT_GE(wait["return_us"].get<std::int64_t>() - counted["return_us"].get<std::int64_t>(),
            20000);
  EXPECT_NE(wait["thread"], counted["thread"]);
}

}  // namespace
