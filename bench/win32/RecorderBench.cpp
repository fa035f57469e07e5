// Under Wine, in one process: interrupts waited for through the recorder's TALWDM.dll against
// the same waits through the simulated bank's, which the recorder passes them to (both loaded
// by full path). A worker waits on card 0 again each time a wait returns; the interrupts are
// raised once it waits, or come from a storming card that meets each wait at once. The rounds
// alternate, and each figure is the median of its rounds. Prints the rates and their ratio.
// With the argument `ring-compressed` the recorder keeps a ring of compressed parts
// (CARDREC_KEEP_MB=16, CARDREC_GZIP=1), and the parts' text against their files after a flood of
// raised interrupts is a goal too.

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchBank.h"
#include "bench/GoalLine.h"
#include "bench/Median.h"
#include "bench/PrivateFolder.h"
#include "files/InputFile.h"
#include "files/SystemText.h"
#include "sim/CardSimControl.h"
#include "sim/files/ByteSource.h"
#include "tests/window/panel/Program.h"
#include "tests/window/recorder/DriverTable.h"

namespace {

constexpr int kRounds = 15;
constexpr int kRaised = 3000;
constexpr int kStorming = 20000;
constexpr double kGoal = 0.9;
constexpr double kCompressionGoal = 8;

using Seconds = std::chrono::duration<double>;

// Interrupts a second taken by a worker waiting through `driver`; none if one did not arrive.
std::optional<double> RaisedRate(const DriverTable& driver) {
  if (!cardsim::LoadScenarioText(bench::kGenericCard).empty()) return std::nullopt;
  std::thread waiter([&] {
    while (driver.WaitForIRQ(0) != 0) {
    }
  });
  bool arrived = true;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kRaised && arrived; ++i) arrived = bench::RaiseWhenPending(0);
  const Seconds took = std::chrono::steady_clock::now() - start;
  cardsim::LoadScenarioText("");  // ends the pending wait, and the worker with it
  waiter.join();
  if (!arrived) return std::nullopt;
  return kRaised / took.count();
}

std::optional<double> StormingRate(const DriverTable& driver) {
  if (!cardsim::LoadScenarioText(bench::kStormingGenericCard).empty()) return std::nullopt;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kStorming; ++i) {
    if (driver.WaitForIRQ(0) == 0) return std::nullopt;
  }
  return kStorming / Seconds(std::chrono::steady_clock::now() - start).count();
}

struct Pair {
  std::vector<double> bank;
  std::vector<double> recorded;
};

template <class Rate>
bool Measure(Pair& pair, Rate rate, const DriverTable& bank, const DriverTable& recorder) {
  const auto alone = rate(bank);
  const auto through = rate(recorder);
  if (!alone || !through) return false;
  pair.bank.push_back(*alone);
  pair.recorded.push_back(*through);
  return true;
}

void Print(const char* what, const Pair& pair, std::optional<double> goal) {
  const std::string recorded =
      "through the recorder " + bench::Amount(bench::Median(pair.recorded), "a second");
  const std::string bank = "the bank alone " + bench::Amount(bench::Median(pair.bank), "a second");
  const double ratio = bench::Median(pair.recorded) / bench::Median(pair.bank);
  if (goal) {
    bench::PrintGoal({what, recorded, bank, ratio, bench::Better::Higher, *goal});
  } else {
    std::printf("%s: %s / %s = %.3f\n", what, recorded.c_str(), bank.c_str(), ratio);
  }
}

// The text of the parts in `folder` against their files' bytes, as the recorder has written them
// so far.
void PrintCompression(const std::filesystem::path& folder) {
  std::uint64_t text = 0;
  std::uint64_t bytes = 0;
  for (const auto& part : std::filesystem::directory_iterator(folder)) {
    // The room kept for each part's last note is no part.
    if (part.path().extension() == ".reserve") continue;
    std::string problem;
    files::InputFile file = files::InputFile::Open(files::Utf8(part.path().wstring()), problem);
    if (!file.IsOpen()) continue;
    bytes += file.Size();
    const auto source = cardsim::replay::FileSource(file);
    static char piece[1 << 16];
    for (std::size_t got; (got = source->Read(piece, sizeof piece)) > 0;) text += got;
  }
  if (bytes == 0) return;
  bench::PrintGoal({"a flood recording's text/its compressed parts",
                    bench::Amount(static_cast<double>(text) / 1048576, "MiB"),
                    bench::Amount(static_cast<double>(bytes) / 1048576, "MiB"),
                    static_cast<double>(text) / static_cast<double>(bytes), bench::Better::Higher,
                    kCompressionGoal});
}

}  // namespace

int main(int argc, char** argv) {
  const bool ringCompressed = argc == 2 && std::string(argv[1]) == "ring-compressed";
  const std::wstring folder = ProgramFolder();
  SetEnvironmentVariableW(L"CARDREC_DRIVER_DIR", (folder + L"sim").c_str());
  const bench::PrivateFolder files;
  SetEnvironmentVariableW(
      L"CARDREC_FILE",
      files.File(ringCompressed ? "recorder_bench.jsonl.gz" : "recorder_bench.jsonl").c_str());
  if (ringCompressed) {
    SetEnvironmentVariableW(L"CARDREC_KEEP_MB", L"16");
    SetEnvironmentVariableW(L"CARDREC_GZIP", L"1");
  }
  DriverTable bank;
  DriverTable recorder;
  if (!bank.Load(folder + L"sim\\") || !recorder.Load(folder + L"record\\")) {
    std::fprintf(stderr, "recorder_bench: the bank's or the recorder's DLLs did not load\n");
    return EXIT_FAILURE;
  }
  // The compression of a flood at the pace of interrupts raised once a worker waits, some tens
  // of thousands a second, as flooding cards send them to the panel; before the storming card's
  // million a second, at which the recorder stores what its compressor cannot keep up with.
  if (ringCompressed) {
    Pair flood;
    for (int round = 0; round < kRounds / 3; ++round) Measure(flood, RaisedRate, bank, recorder);
    Sleep(100);  // what the writer has had time to write of it
    PrintCompression(files.File("recorder_bench.jsonl.gz").parent_path());
  }
  Pair raised;
  Pair storming;
  for (int round = 0; round < kRounds; ++round) {
    if (!Measure(raised, RaisedRate, bank, recorder) ||
        !Measure(storming, StormingRate, bank, recorder)) {
      std::fprintf(stderr, "recorder_bench: an interrupt did not arrive in time\n");
      return EXIT_FAILURE;
    }
  }
  const char* through = ringCompressed ? ", into a ring of compressed parts" : "";
  Print((std::string("interrupts raised once a worker waits") + through).c_str(), raised, kGoal);
  Print((std::string("storming card, each wait met at once") + through).c_str(), storming,
        std::nullopt);
  return EXIT_SUCCESS;
}
