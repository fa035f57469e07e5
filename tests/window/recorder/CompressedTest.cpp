// The recorder with CARDREC_GZIP=1: a dated file NAME.jsonl.gz, which the box names as
// compressed; and a recording process killed while it writes leaves a file that reads, to the
// last lines it flushed, as whole calls in order, and says it was cut.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <string>

#include "files/InputFile.h"
#include "files/SystemText.h"
#include "sim/files/ByteSource.h"
#include "tests/window/panel/Program.h"
#include "tests/window/recorder/DriverTable.h"
#include "tests/window/recorder/RecorderBox.h"

namespace {

struct Read {
  std::string first;  // the file's first two bytes
  std::string text;
  std::string problem;
  std::string warning;
};

Read ReadThrough(const std::wstring& path) {
  Read read;
  files::InputFile file = files::InputFile::Open(files::Utf8(path), read.problem);
  if (!file.IsOpen()) return read;
  read.first.resize(2);
  read.first.resize(file.Read(read.first.data(), 2).value_or(0));
  file.Rewind();
  const auto source = cardsim::replay::FileSource(file);
  char piece[65536];
  for (std::size_t got; (got = source->Read(piece, sizeof piece)) > 0;)
    read.text.append(piece, got);
  read.problem = source->Problem();
  read.warning = source->Warning();
  return read;
}

TEST(RecorderCompressed, ADatedFileEndingInJsonlGzWhoseBoxSaysSo) {
  SetEnvironmentVariableW(L"CARDREC_DRIVER_DIR", (ProgramFolder() + L"sim").c_str());
  SetEnvironmentVariableW(L"CARDREC_FILE", nullptr);
  SetEnvironmentVariableW(L"CARDREC_GZIP", L"1");
  DriverTable recorder;
  ASSERT_TRUE(recorder.Load(ProgramFolder() + L"record\\"));
  EXPECT_GT(recorder.GetNumCards(), 0U);
  const auto text = CloseRecorderBox();
  ASSERT_TRUE(text.has_value());
  const std::wstring intro =
      L"IrqPanel is recording this session, compressed (CARDREC_GZIP), to\r\n";
  ASSERT_EQ(text->rfind(intro, 0), 0U) << files::Utf8(*text);
  const std::size_t end = text->find(L"\r\n", intro.size());
  const std::filesystem::path path = text->substr(intro.size(), end - intro.size());
  EXPECT_TRUE(std::regex_match(path.filename().string(),
                               std::regex(R"(IrqPanel-\d{8}-\d{6}(-\d+)?\.jsonl\.gz)")))
      << path.string();
  // Its first lines, flushed within moments, read while the recording goes on.
  Sleep(200);
  const Read read = ReadThrough(path.wstring());
  EXPECT_EQ(read.first, "\x1F\x8B");
  EXPECT_EQ(read.problem, "");
  EXPECT_EQ(read.text.rfind(R"({"format":"irqpanel-recording","version":1,)", 0), 0U);
  EXPECT_NE(read.text.find(R"({"op":"GetNumCards",)"), std::string::npos);
}

TEST(RecorderCompressed, KilledWhileItWritesItReadsToItsLastFlushAndSaysItWasCut) {
  const std::wstring path = ProgramFolder() + L"killed.jsonl.gz";
  SetEnvironmentVariableW(L"CARDREC_DRIVER_DIR", (ProgramFolder() + L"sim").c_str());
  SetEnvironmentVariableW(L"CARDREC_FILE", path.c_str());
  SetEnvironmentVariableW(L"CARDREC_GZIP", L"1");
  {
    const Program caller(L"recorder_exit_caller.exe", L"4000000000");
    ASSERT_TRUE(caller.Started());
    // Until the file holds a good many flushes, or for half a minute.
    const auto size = [&path] {
      std::error_code error;
      const std::uintmax_t bytes = std::filesystem::file_size(path, error);
      return error ? 0 : bytes;
    };
    for (int attempt = 0; attempt < 600 && size() < 100000; ++attempt) Sleep(50);
  }  // killed
  const Read read = ReadThrough(path);
  EXPECT_EQ(read.problem, "");
  EXPECT_EQ(read.warning, "the compressed file ends before its stream does: it was cut short");
  std::size_t start = read.text.find('\n') + 1;
  std::uint64_t next = 0;
  std::size_t calls = 0;
  for (std::size_t end = read.text.find('\n', start); end != std::string::npos;
       start = end + 1, end = read.text.find('\n', start)) {
    const std::string line = read.text.substr(start, end - start);
    // The caller outruns the writer: the queue drops calls, and says so.
    if (line.starts_with(R"({"note":")")) continue;
    ASSERT_EQ(line.rfind(R"({"op":"OutPortB",)", 0), 0U) << line;
    ASSERT_TRUE(line.ends_with(R"(,"value":0})")) << line;
    const std::uint64_t port = std::stoull(line.substr(line.find(R"("port":)") + 7));
    if (port < 1000000) {
      ASSERT_GE(port, next) << "once and in order";
      next = port + 1;
      ++calls;
    }
  }
  EXPECT_GT(calls, 1000U) << "the calls up to the last flush";
  DeleteFileW(path.c_str());
}

}  // namespace
