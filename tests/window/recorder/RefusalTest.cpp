// The recorder told that the maker's libraries are its own: it refuses them, says so in its one
// box and in the recording, and every call fails as an operation the driver lacks.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "driver/LastError.h"
#include "tests/window/panel/Program.h"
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
  // One box for both, and where it records.
  const auto text = CloseRecorderBox();
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(text->rfind(L"IrqPanel is recording this session to\r\n" + recording, 0), 0U);
  for (const wchar_t* name : {L"TALWDM.dll at\r\n", L"KEVRA32.dll at\r\n"}) {
    const std::wstring refused = std::wstring(L"IrqPanel's recorder refused the maker's ") + name;
    const std::size_t at = text->find(refused);
    ASSERT_NE(at, std::wstring::npos) << name;
    EXPECT_NE(text->find(L"\r\nbecause it is the recorder itself.", at), std::wstring::npos);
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
