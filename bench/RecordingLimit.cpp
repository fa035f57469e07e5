// A timed run: a recording written through the recorder until a limit of 256 MB by a storming
// card's waits, then read as `cardctl check FILE` reads it and as the bank loads the file
// CARDSIM_REPLAY names and reads on. Both must take it, with the recorder's note as its last line,
// and the file must be within the limit. Prints each step's time, then one line a goal: the file's
// size against the limit, and each reader's last line against the file's; exits 1 when any is
// missed. Natively some five seconds and 256 MB of disk, too much for the tests, which reach a
// limit of 1 MB instead.

#include <fcntl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "bench/BenchBank.h"
#include "bench/GoalLine.h"
#include "bench/PrivateFolder.h"
#include "driver/Operations.h"
#include "driver/TALWDM.h"
#include "recorder/Capture.h"
#include "recorder/Recording.h"
#include "recorder/SystemFile.h"
#include "sim/files/BankFile.h"
#include "sim/files/RecordingModel.h"
#include "sim/files/RecordingTally.h"

namespace {

namespace ops = driver::operations;
using Clock = std::chrono::steady_clock;
// A limit as a customer may set one (CARDREC_MAX_MB=256): a few minutes of a flood.
constexpr std::uint32_t kLimitMegabytes = 256;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Discovery of the storming card, then its waits until the recording ends.
void Record(const std::string& path) {
  const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  std::atomic<bool> ended{false};
  recorder::Recording recording(std::make_unique<recorder::SystemFile>(descriptor),
                                {{"TALWDM", "TALWDM.dll"}}, kLimitMegabytes,
                                [&ended](const std::string&) { ended = true; });
  recorder::Capture<ops::GetNumCards>(recording, &::GetNumCards);
  std::uint32_t deviceId = 0;
  std::uint32_t base = 0;
  char name[256] = {};
  std::uint32_t nameSize = sizeof name;
  recorder::Capture<ops::QueryCardInfo>(recording, &::QueryCardInfo, 0, &deviceId, &base, &nameSize,
                                        name);
  while (!ended) recorder::Capture<ops::WaitForIRQ>(recording, &::WaitForIRQ, 0);
}

std::uint32_t LinesOf(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::uint32_t lines = 0;
  for (char chunk[1 << 16]; file.read(chunk, sizeof chunk) || file.gcount() > 0;)
    lines += static_cast<std::uint32_t>(std::count(chunk, chunk + file.gcount(), '\n'));
  return lines;
}

// Whether `load` takes the file, with the recorder's note on its last line: the file read on to
// its end, as a replay reads it as it goes.
template <class Load>
bool Read(const char* how, const Load& load, std::uint32_t lines) {
  const auto start = Clock::now();
  const cardsim::LoadedFile file = load();
  const auto& recorded = file.loaded.scenario.replay.recording;
  const cardsim::replay::RecordingTally tally =
      recorded ? cardsim::replay::TallyRecording(*recorded) : cardsim::replay::RecordingTally{};
  const double seconds = SecondsSince(start);
  if (!file.loaded.error.empty() || !recorded || !tally.error.empty() || tally.notes.empty()) {
    std::printf("%-6s refused it: %s%s\n", how, file.loaded.error.c_str(), tally.error.c_str());
    return false;
  }
  const cardsim::replay::PlacedNote& last = tally.notes.back();
  std::printf("%s read it in %.3f s, the note on line %u: %s\n", how, seconds, last.line,
              last.note.text.c_str());
  return bench::PrintGoal({std::string(how) + ", the recorder's note as the last line read",
                           "line " + std::to_string(last.line),
                           "the file's " + std::to_string(lines) + " lines",
                           static_cast<double>(last.line) / lines, bench::Better::Higher, 1});
}

}  // namespace

int main() {
  const std::string error = cardsim::LoadScenarioText(bench::kStormingGenericCard);
  if (!error.empty()) {
    std::printf("the bank did not load: %s\n", error.c_str());
    return EXIT_FAILURE;
  }
  const bench::PrivateFolder folder;
  const std::string path = folder.File("recording-limit.jsonl").string();
  const auto start = Clock::now();
  Record(path);
  const std::uintmax_t bytes = std::filesystem::file_size(path);
  const std::uintmax_t limit = std::uintmax_t{kLimitMegabytes} << 20;
  const std::uint32_t lines = LinesOf(path);
  std::printf("record wrote %ju bytes in %.3f s, %u lines\n", bytes, SecondsSince(start), lines);
  const bool within = bench::PrintGoal({"record, the file's size", std::to_string(bytes) + " bytes",
                                        "the limit's " + std::to_string(limit) + " bytes",
                                        static_cast<double>(bytes) / static_cast<double>(limit),
                                        bench::Better::Lower, 1});
  const bool checked = Read(
      "check", [&] { return cardsim::LoadBankFile(path, std::nullopt); }, lines);
  const bool loaded = Read(
      "load", [&] { return *cardsim::LoadNamedFile(std::nullopt, path); }, lines);
  return within && checked && loaded ? EXIT_SUCCESS : EXIT_FAILURE;
}
