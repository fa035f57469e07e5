// CARDREC_MAX_MB reached: the recording ends with its note, and the box says so, why and where
// the file is.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/window/recorder/DriverTable.h"
#include "tests/window/recorder/RecorderBox.h"

namespace {

TEST(RecorderLimit, ReachedItEndsTheRecordingWithItsNoteAndABox) {
  const std::wstring recording = ProgramFolder() + L"limit.jsonl";
  SetEnvironmentVariableW(L"CARDREC_DRIVER_DIR", (ProgramFolder() + L"sim").c_str());
  SetEnvironmentVariableW(L"CARDREC_FILE", recording.c_str());
  SetEnvironmentVariableW(L"CARDREC_MAX_MB", L"1");
  DriverTable recorder;
  ASSERT_TRUE(recorder.Load(ProgramFolder() + L"record\\"));
  // Some 90 bytes a line: past 1 MB.
  for (std::uint32_t port = 0; port < 16000; ++port) {
    recorder.OutPortB(port, 0);
    if (port % 1000 == 0) Sleep(5);
  }
  const std::wstring ended =
      L"IrqPanel's recorder stopped recording: the file reached its limit "
      L"of 1 MB\r\nThe recording up to then is in\r\n" +
      recording;
  bool told = false;
  for (int box = 0; box < 2 && !told; ++box) {
    const auto text = CloseRecorderBox();
    ASSERT_TRUE(text.has_value());
    told = text->find(ended) != std::wstring::npos;
  }
  EXPECT_TRUE(told);

  std::ifstream file{std::filesystem::path(recording)};
  std::string line;
  std::string last;
  while (std::getline(file, line)) last = line;
  EXPECT_EQ(
      last.rfind(R"({"note":"recording ended: the file reached its limit of 1 MB","at_us":)", 0),
      0U)
      << last;
  EXPECT_LT(std::filesystem::file_size(recording), (1U << 20) + 300U);
}

}  // namespace
