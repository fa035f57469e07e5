// CARDREC_MAX_MB reached: the recording ends with its note, and the box says so, why and where
// the file is.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/window/panel/Program.h"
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
  const auto lastLine = [&recording] {
    std::ifstream file{std::filesystem::path(recording)};
    std::string line;
    std::string last;
    while (std::getline(file, line)) last = line;
    return last;
  };
  std::string last;
  for (int attempt = 0; attempt < 1000 && last.rfind(R"({"note")", 0) != 0; ++attempt) {
    Sleep(10);
    last = lastLine();
  }
  EXPECT_EQ(
      last.rfind(R"({"note":"recording ended: the file reached its limit of 1 MB","at_us":)", 0),
      0U)
      << last;
  EXPECT_LT(std::filesystem::file_size(recording), (1U << 20) + 300U);

  // Told in the box that is open still, after where it records: one box. (The box takes the
  // words a moment after the note is written.)
  const HWND box = AwaitRecorderBox();
  ASSERT_NE(box, nullptr);
  for (int attempt = 0; attempt < 500 && BoxText(box).find(L"stopped") == std::wstring::npos;
       ++attempt) {
    Sleep(10);
  }
  // Where it can be read, though its lines are longer than the first box's.
  const std::size_t stopped = BoxText(box).find(L"IrqPanel's recorder stopped");
  ASSERT_NE(stopped, std::wstring::npos);
  EXPECT_TRUE(ShowsFrom(box, stopped));
  const auto text = CloseRecorderBox();
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(text->rfind(L"IrqPanel is recording this session to\r\n" + recording, 0), 0U);
  EXPECT_EQ(text->substr(stopped),
            L"IrqPanel's recorder stopped recording: the file reached its "
            L"limit of 1 MB\r\nThe recording up to then is in\r\n" +
                recording);
}

}  // namespace
