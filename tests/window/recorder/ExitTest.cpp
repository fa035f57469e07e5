// The recording at a normal exit, under load: many programs at once, each ending while one of
// its threads is still calling, with the recorder's writer among the threads the exit ends
// wherever they are, in the compressor too. Every call handed over must reach the file, once and
// in order, in whole lines, and a compressed file must end its stream; no exit may crash or
// hang. Prints the figures.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "files/InputFile.h"
#include "files/SystemText.h"
#include "sim/files/ByteSource.h"
#include "tests/window/panel/Program.h"
#include "tests/window/recorder/DriverTable.h"

namespace {

// The main thread's calls: below the queue's room, so none is dropped even if the writer never
// ran.
constexpr std::uint32_t kCalls = 3000;
constexpr std::uint32_t kOtherCallersFirst = 1000000;
constexpr int kBatch = 12;
// RECORDER_EXIT_RUNS asks for more runs than CI makes.
int Runs() {
  wchar_t value[16] = {};
  if (GetEnvironmentVariableW(L"RECORDER_EXIT_RUNS", value, 16) > 0) return _wtoi(value);
  return 240;
}

// What one exit left; empty when the file is as it must be.
std::string Checked(const std::wstring& path) {
  std::string problem;
  files::InputFile file = files::InputFile::Open(files::Utf8(path), problem);
  if (!file.IsOpen()) return problem;
  const auto source = cardsim::replay::FileSource(file);
  std::string text;
  char piece[65536];
  for (std::size_t got; (got = source->Read(piece, sizeof piece)) > 0;) text.append(piece, got);
  if (!source->Problem().empty()) return source->Problem();
  if (!source->Warning().empty()) return source->Warning();
  if (text.empty()) return "no file";
  if (text.back() != '\n') return "the last line is cut short";
  std::uint32_t mainNext = 0;
  std::uint32_t otherNext = kOtherCallersFirst;
  std::size_t start = text.find('\n') + 1;  // after the header
  for (std::size_t end = text.find('\n', start); end != std::string::npos;
       start = end + 1, end = text.find('\n', start)) {
    const std::string line = text.substr(start, end - start);
    const std::size_t at = line.find(R"("port":)");
    if (line.rfind(R"({"op":"OutPortB",)", 0) != 0 || at == std::string::npos ||
        !line.ends_with(R"(,"value":0})")) {
      return "a line not of a call: " + line;
    }
    const auto port = static_cast<std::uint32_t>(std::stoul(line.substr(at + 7)));
    std::uint32_t& next = port >= kOtherCallersFirst ? otherNext : mainNext;
    if (port != next) return "port " + std::to_string(port) + " after " + std::to_string(next);
    ++next;
  }
  if (mainNext != kCalls) return std::to_string(mainNext) + " of the calls";
  return {};
}

// `runs` programs, kBatch at a time, each into EXIT-N`extension`.
void RunExits(int runs, const wchar_t* extension) {
  SetEnvironmentVariableW(L"CARDREC_DRIVER_DIR", (ProgramFolder() + L"sim").c_str());
  int lost = 0;
  int crashed = 0;
  int hung = 0;
  for (int first = 0; first < runs; first += kBatch) {
    std::vector<std::unique_ptr<Program>> callers;
    std::vector<std::wstring> files;
    for (int run = first; run < std::min(runs, first + kBatch); ++run) {
      files.push_back(ProgramFolder() + L"exit-" + std::to_wstring(run - first) + extension);
      SetEnvironmentVariableW(L"CARDREC_FILE", files.back().c_str());
      callers.push_back(
          std::make_unique<Program>(L"recorder_exit_caller.exe", std::to_wstring(kCalls)));
    }
    for (std::size_t i = 0; i < callers.size(); ++i) {
      DWORD exitCode = 1;
      if (!callers[i]->AwaitExit(60000, exitCode)) {
        ++hung;
        ADD_FAILURE() << "run " << first + i << " did not end";
        continue;
      }
      if (exitCode != 0) {
        ++crashed;
        ADD_FAILURE() << "run " << first + i << " ended with " << std::hex << exitCode;
        continue;
      }
      const std::string problem = Checked(files[i]);
      if (!problem.empty()) {
        ++lost;
        const std::wstring kept =
            ProgramFolder() + L"exit-failed-" + std::to_wstring(first + i) + extension;
        CopyFileW(files[i].c_str(), kept.c_str(), FALSE);
        ADD_FAILURE() << "run " << first + i << ": " << problem << " (kept as "
                      << std::filesystem::path(kept).string() << ")";
      }
    }
  }
  std::printf("%d exits, %d at a time: %d lost a call or cut a line, %d crashed, %d hung\n", runs,
              kBatch, lost, crashed, hung);
}

TEST(RecordingAtExit, EveryCallOfProgramsThatReturnFromMainIsInTheFileOnceAndInOrder) {
  SetEnvironmentVariableW(L"CARDREC_GZIP", nullptr);
  RunExits(Runs(), L".jsonl");
}

TEST(RecordingAtExit, CompressedEveryCallIsInTheFileOnceAndInOrderAndItsStreamEnds) {
  SetEnvironmentVariableW(L"CARDREC_GZIP", L"1");
  RunExits(Runs() / 4, L".jsonl.gz");
  SetEnvironmentVariableW(L"CARDREC_GZIP", nullptr);
}

}  // namespace
