// CARDREC_MAX_MB reached: the recording ends with its note within the limit, cardctl's check and
// the bank read it, and the box says so, why and where the file is.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "sim/files/BankFile.h"
#include "sim/files/RecordingModel.h"
#include "tests/window/cardctl/CardctlRun.h"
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
  std::string last;
  std::uint32_t lines = 0;
  const auto readLines = [&] {
    std::ifstream file{std::filesystem::path(recording)};
    lines = 0;
    for (std::string line; std::getline(file, line); ++lines) last = line;
  };
  for (int attempt = 0; attempt < 1000 && last.rfind(R"({"note")", 0) != 0; ++attempt) {
    Sleep(10);
    readLines();
  }
  EXPECT_EQ(
      last.rfind(R"({"note":"recording ended: the file reached its limit of 1 MB","at_us":)", 0),
      0U)
      << last;
  EXPECT_LE(std::filesystem::file_size(recording), 1U << 20);

  // Read as a person checks it and as the bank loads the file CARDSIM_REPLAY names: the note is
  // the last line.
  const std::string path = std::filesystem::path(recording).string();
  const Outcome check = Cardctl("check \"" + path + "\"");
  EXPECT_EQ(check.exitCode, 0U) << check.err;
  const std::string said = check.out.substr(check.out.rfind('\n', check.out.size() - 2) + 1);
  EXPECT_EQ(said.rfind(path + ":" + std::to_string(lines) + ": note at ", 0), 0U) << check.out;
  EXPECT_TRUE(said.ends_with(": recording ended: the file reached its limit of 1 MB\n"))
      << check.out;
  const std::optional<cardsim::LoadedFile> bank = cardsim::LoadNamedFile(std::nullopt, path);
  ASSERT_TRUE(bank.has_value());
  EXPECT_EQ(bank->loaded.error, "");
  const auto& recorded = bank->loaded.scenario.replay.recording;
  ASSERT_NE(recorded, nullptr);
  ASSERT_FALSE(recorded->notes.empty());
  EXPECT_EQ(recorded->notes.back().line, lines);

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
