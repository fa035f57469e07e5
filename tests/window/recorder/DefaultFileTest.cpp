// The recorder without CARDREC_FILE: a new file with the date and time in its name in the
// user's temporary folder, whose path a box shows. (The file stays in the tests' Wine prefix: the
// recorder holds it open until the process ends.)

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "tests/window/panel/Program.h"
#include "tests/window/recorder/DriverTable.h"
#include "tests/window/recorder/RecorderBox.h"

namespace {

TEST(RecorderDefaultFile, ANewDatedFileInTheTemporaryFolderWhosePathIsShown) {
  SetEnvironmentVariableW(L"CARDREC_DRIVER_DIR", (ProgramFolder() + L"sim").c_str());
  SetEnvironmentVariableW(L"CARDREC_FILE", nullptr);
  DriverTable recorder;
  ASSERT_TRUE(recorder.Load(ProgramFolder() + L"record\\"));

  EXPECT_GT(recorder.GetNumCards(), 0U);
  const auto text = CloseRecorderBox();
  ASSERT_TRUE(text.has_value());
  const std::wstring intro = L"IrqPanel is recording this session to\r\n";
  ASSERT_EQ(text->rfind(intro, 0), 0U) << std::filesystem::path(*text).string();
  const std::size_t end = text->find(L"\r\n", intro.size());
  EXPECT_EQ(text->substr(end), L"\r\nClose IrqPanel before you send the file.");
  const std::filesystem::path path = text->substr(intro.size(), end - intro.size());

  wchar_t temporary[MAX_PATH + 1];
  GetTempPathW(MAX_PATH + 1, temporary);
  EXPECT_EQ(path.parent_path().wstring() + L"\\", temporary) << path.string();
  EXPECT_TRUE(std::regex_match(path.filename().string(),
                               std::regex(R"(IrqPanel-\d{8}-\d{6}(-\d+)?\.jsonl)")))
      << path.string();
  std::ifstream file(path);
  std::string header;
  ASSERT_TRUE(std::getline(file, header));
  EXPECT_EQ(header.rfind(R"({"format":"irqpanel-recording","version":1,)", 0), 0U) << header;
}

}  // namespace
