// Interrupts waited for through the recorder's capture into a recording (a temporary file, its
// writer thread running beside), against the same waits on the bank alone: raised on demand
// once a worker waits, as SimulatedDelivery does, and on a storming card, where each wait is met
// at once and the recorder's whole cost shows against the cheapest wait there is.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>

#include "bench/BenchBank.h"
#include "bench/WaitingThread.h"
#include "driver/Operations.h"
#include "driver/TALWDM.h"
#include "recorder/Capture.h"
#include "recorder/Recording.h"
#include "recorder/Ring.h"
#include "recorder/SystemFile.h"

namespace {

using recorder::Capture;

// A file of its own for a recording, gone once the recording closes it.
std::unique_ptr<recorder::SystemFile> TemporaryFile() {
  std::FILE* file = std::tmpfile();
  const int descriptor = dup(fileno(file));
  std::fclose(file);
  return std::make_unique<recorder::SystemFile>(descriptor);
}

// A ring's parts in a folder of their own, removed with it.
class FolderParts final : public recorder::PartFiles {
 public:
  FolderParts() {
    std::string name = (std::filesystem::temp_directory_path() / "ring-bench-XXXXXX").string();
    folder_ = mkdtemp(name.data()) != nullptr ? name : std::string();
  }
  ~FolderParts() override { std::filesystem::remove_all(folder_); }
  FolderParts(const FolderParts&) = delete;
  FolderParts& operator=(const FolderParts&) = delete;

  std::unique_ptr<recorder::Output> Make(std::uint32_t number, std::uint32_t& error) override {
    const int descriptor = open(Path(number).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (descriptor < 0) {
      error = static_cast<std::uint32_t>(errno);
      return nullptr;
    }
    return std::make_unique<recorder::SystemFile>(descriptor);
  }
  void Remove(std::uint32_t number) override { std::filesystem::remove(Path(number)); }
  std::string KeptName(std::size_t mark) override { return Path(0) + std::to_string(mark); }
  std::string Keep(std::uint32_t, std::uint32_t, const std::string&) override { return {}; }

 private:
  std::string Path(std::uint32_t number) const {
    return folder_ + "/part" + std::to_string(number) + ".jsonl";
  }
  std::string folder_;
};

// A ring of 16 MB, its parts in a folder of their own.
std::unique_ptr<recorder::Output> RingOf16Megabytes() {
  auto parts = std::make_unique<FolderParts>();
  std::uint32_t error = 0;
  std::unique_ptr<recorder::Output> first = parts->Make(1, error);
  const auto start = std::chrono::steady_clock::now();
  return std::make_unique<recorder::Ring>(
      std::move(parts), std::move(first), std::uint64_t{16} << 20,
      [start] {
        return std::chrono::duration_cast<std::chrono::microseconds>(
                   std::chrono::steady_clock::now() - start)
            .count();
      },
      60'000'000, nullptr);
}

bool LoadStormingCard(benchmark::State& state) {
  const std::string error = cardsim::LoadScenarioText(bench::kStormingGenericCard);
  if (!error.empty()) state.SkipWithError(error.c_str());
  return error.empty();
}

void BankWaits(benchmark::State& state) {
  if (!LoadStormingCard(state)) return;
  for (auto _ : state) {
    if (WaitForIRQ(0) == 0) {
      state.SkipWithError("a wait failed");
      break;
    }
  }
}

void RecordedDelivery(benchmark::State& state) {
  if (!cardsim::LoadScenarioText(bench::kGenericCard).empty()) {
    state.SkipWithError("the bank did not load");
    return;
  }
  recorder::Recording recording(TemporaryFile(), {{"TALWDM", "TALWDM.dll"}});
  const bench::WaitingThread waiter([&recording] {
    return Capture<driver::operations::WaitForIRQ>(recording, &::WaitForIRQ, 0);
  });
  for (auto _ : state) {
    if (!bench::RaiseWhenPending(0)) {
      state.SkipWithError("no wait took the interrupt in time");
      break;
    }
  }
}

void RecordedWaits(benchmark::State& state) {
  if (!LoadStormingCard(state)) return;
  recorder::Recording recording(TemporaryFile(), {{"TALWDM", "TALWDM.dll"}});
  for (auto _ : state) {
    if (Capture<driver::operations::WaitForIRQ>(recording, &::WaitForIRQ, 0) == 0) {
      state.SkipWithError("a wait failed");
      break;
    }
  }
}

// The same into a ring of parts: the caller's cost is the same, the parts the writer's.
void RecordedWaitsThroughARing(benchmark::State& state) {
  if (!LoadStormingCard(state)) return;
  recorder::Recording recording(RingOf16Megabytes(), {{"TALWDM", "TALWDM.dll"}},
                                std::numeric_limits<std::uint32_t>::max());
  for (auto _ : state) {
    if (Capture<driver::operations::WaitForIRQ>(recording, &::WaitForIRQ, 0) == 0) {
      state.SkipWithError("a wait failed");
      break;
    }
  }
}

}  // namespace

BENCHMARK(RecordedDelivery)->UseRealTime();
BENCHMARK(BankWaits)->UseRealTime();
BENCHMARK(RecordedWaits)->UseRealTime();
BENCHMARK(RecordedWaitsThroughARing)->UseRealTime();
