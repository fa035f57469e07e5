// The recorder told that the maker's libraries are its own: it refuses them, says so in a box
// and in the recording, and every call fails as an operation the driver lacks.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "driver/LastError.h"
#include "tests/window/recorder/DriverTable.h"
#include "tests/window/recorder/RecorderBox.h"

namespace {

TEST(RecorderRefusal, APathThatIsTheRecorderItselfIsRefused) {
  const std::wstring folder = ProgramFolder();
  const std::wstring recording = folder + L"refused.jsonl";
  // Another spelling of the recorder's own folder.
  SetEnvironmentVariableW(L"CARDREC_DRIVER_DIR", (folder + L"RECORD\\.\\").c_str());
  SetEnvironmentVariableW(L"CARDREC_FILE", recording.c_str());
  DriverTable recorder;
  ASSERT_TRUE(recorder.Load(folder + L"record\\"));

  SetLastError(0);
  EXPECT_EQ(recorder.GetNumCards(), 0U);
  EXPECT_EQ(GetLastError(), 127U);
  std::vector<std::wstring> boxes;
  for (int i = 0; i < 2; ++i) {
    const auto text = CloseRecorderBox();
    ASSERT_TRUE(text.has_value());
    boxes.push_back(*text);
  }
  for (const std::wstring& text : boxes) {
    EXPECT_NE(text.find(L"it is the recorder itself"), std::wstring::npos);
  }

  Sleep(100);  // the writer flushes every few milliseconds
  std::ifstream file{std::filesystem::path(recording)};
  std::string line;
  std::vector<std::string> notes;
  while (std::getline(file, line)) {
    if (line.rfind(R"({"note":"refused )", 0) == 0) notes.push_back(line);
  }
  ASSERT_EQ(notes.size(), 2U);
  EXPECT_NE(notes[0].find(R"(TALWDM.dll: it is the recorder itself. Set CARDREC_DRIVER_DIR)"),
            std::string::npos)
      << notes[0];
  EXPECT_NE(notes[1].find("KEVRA32.dll: it is the recorder itself"), std::string::npos) << notes[1];
}

}  // namespace
