// The recording at a normal exit: the process ends its other threads, the recorder's writer
// among them, wherever they are; every call handed over before must still reach the file, once
// and in order.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <numeric>
#include <string>
#include <vector>

#include "tests/window/panel/Program.h"
#include "tests/window/recorder/DriverTable.h"

namespace {

// Below the recorder's queue, so that none is dropped even if the writer never ran.
constexpr std::uint32_t kCalls = 3000;

TEST(RecordingAtExit, EveryCallOfAProgramThatReturnsFromMainIsInTheFileOnceAndInOrder) {
  const std::wstring recording = ProgramFolder() + L"exit.jsonl";
  SetEnvironmentVariableW(L"CARDREC_DRIVER_DIR", (ProgramFolder() + L"sim").c_str());
  SetEnvironmentVariableW(L"CARDREC_FILE", recording.c_str());
  DWORD exitCode = 1;
  {
    Program caller(L"recorder_exit_caller.exe", std::to_wstring(kCalls));
    ASSERT_TRUE(caller.AwaitExit(60000, exitCode));
  }
  ASSERT_EQ(exitCode, 0U);

  std::ifstream file(std::filesystem::path(recording), std::ios::binary);
  const std::string text(std::istreambuf_iterator<char>(file), {});
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n') << "the last line is cut short";
  std::vector<std::uint32_t> ports;
  std::size_t start = text.find('\n') + 1;  // after the header
  for (std::size_t end = text.find('\n', start); end != std::string::npos;
       start = end + 1, end = text.find('\n', start)) {
    const auto line = nlohmann::json::parse(text.substr(start, end - start), nullptr, false);
    ASSERT_TRUE(line.contains("op") && line["op"] == "OutPortB") << text.substr(start, end - start);
    ports.push_back(line["port"].get<std::uint32_t>());
  }
  std::vector<std::uint32_t> expected(kCalls);
  std::iota(expected.begin(), expected.end(), 0U);
  ASSERT_EQ(ports.size(), expected.size());
  EXPECT_EQ(ports, expected);
}

}  // namespace
