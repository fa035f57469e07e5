// Interrupts waited for through the recorder's capture into a recording (a temporary file, or a
// ring of parts, plain or compressed, its writer thread running beside), against the same waits
// on the bank alone: raised on demand once a worker waits, as SimulatedDelivery does, and on a
// storming card, where each wait is met at once and the recorder's whole cost shows against the
// cheapest wait there is. And how much smaller a flood's recording is compressed.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchBank.h"
#include "bench/CompressionCounters.h"
#include "bench/WaitingThread.h"
#include "driver/Operations.h"
#include "driver/TALWDM.h"
#include "recorder/Capture.h"
#include "recorder/CompressedFile.h"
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

// A ring's parts in a folder of their own, removed with it; each compressed, or not.
class FolderParts final : public recorder::PartFiles {
 public:
  explicit FolderParts(bool compressed) : compressed_(compressed) {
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
    auto part = std::make_unique<recorder::SystemFile>(descriptor);
    if (compressed_) return std::make_unique<recorder::CompressedFile>(std::move(part));
    return part;
  }
  void Remove(std::uint32_t number) override { std::filesystem::remove(Path(number)); }
  std::string KeptName(std::size_t mark) override { return Path(0) + std::to_string(mark); }
  std::string Keep(std::uint32_t, std::uint32_t, const std::string&) override { return {}; }

 private:
  std::string Path(std::uint32_t number) const {
    return folder_ + "/part" + std::to_string(number) + ".jsonl";
  }
  std::string folder_;
  bool compressed_;
};

// A ring of 16 MB, its parts in a folder of their own.
std::unique_ptr<recorder::Output> RingOf16Megabytes(bool compressed = false) {
  auto parts = std::make_unique<FolderParts>(compressed);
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

void Delivery(benchmark::State& state, std::unique_ptr<recorder::Output> file) {
  if (!cardsim::LoadScenarioText(bench::kGenericCard).empty()) {
    state.SkipWithError("the bank did not load");
    return;
  }
  recorder::Recording recording(std::move(file), {{"TALWDM", "TALWDM.dll"}},
                                std::numeric_limits<std::uint32_t>::max());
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

void RecordedDelivery(benchmark::State& state) { Delivery(state, TemporaryFile()); }

// The same into a ring of compressed parts: the compression is the writer's.
void RecordedDeliveryThroughACompressedRing(benchmark::State& state) {
  Delivery(state, RingOf16Megabytes(true));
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

// Counts the text that goes through to the file.
class CountedText final : public recorder::Output {
 public:
  CountedText(std::unique_ptr<recorder::Output> file, std::uint64_t& bytes)
      : file_(std::move(file)), bytes_(bytes) {}
  std::uint32_t Write(const char* bytes, std::size_t size, std::size_t& taken) override {
    const std::uint32_t error = file_->Write(bytes, size, taken);
    bytes_ += taken;
    return error;
  }
  std::optional<std::uint64_t> End() override { return file_->End(); }
  std::uint32_t CutAt(std::uint64_t size) override { return file_->CutAt(size); }
  void ReleaseReserve() override {}
  std::string Describe(std::uint32_t error) override { return file_->Describe(error); }

 private:
  std::unique_ptr<recorder::Output> file_;
  std::uint64_t& bytes_;
};

// A flood as the panel's workers make it: a generic card's waits, and a change-of-state card's
// waits with their data and the write of 0 to base + 11 after each, both storming, each on a
// thread of its own, compressed into one recording; its text's bytes and the file's.
void CompressedFlood(benchmark::State& state) {
  const std::string bank =
      std::string(bench::kStormingGenericCard) + std::string(bench::kStormingTwoGroupCard) +
      "[[card]]\ndevice_id = 0x1234\nbase = 0x300\nname = \"Generic\"\nirq_storm = true\n";
  if (!cardsim::LoadScenarioText(bank).empty()) {
    state.SkipWithError("the bank did not load");
    return;
  }
  constexpr int kWaits = 100000;  // a card's: some 25 MB of text in all
  std::uint64_t text = 0;
  struct stat file {};
  for (auto _ : state) {
    std::FILE* temporary = std::tmpfile();
    {
      recorder::Recording recording(
          std::make_unique<CountedText>(
              std::make_unique<recorder::CompressedFile>(
                  std::make_unique<recorder::SystemFile>(dup(fileno(temporary)))),
              text),
          {{"TALWDM", "TALWDM.dll"}}, std::numeric_limits<std::uint32_t>::max());
      std::vector<std::thread> workers;
      for (const int card : {0, 2}) {
        workers.emplace_back([&recording, card] {
          for (int i = 0; i < kWaits; ++i)
            Capture<driver::operations::WaitForIRQ>(recording, &::WaitForIRQ, card);
        });
      }
      workers.emplace_back([&recording] {
        std::uint8_t data[6] = {};
        for (int i = 0; i < kWaits; ++i) {
          Capture<driver::operations::COSWaitForIRQ>(recording, &::COSWaitForIRQ, 1,
                                                     std::uint32_t{2}, data);
          Capture<driver::operations::OutPortB>(recording, &::OutPortB, std::uint32_t{0x2CB},
                                                std::uint8_t{0});
        }
      });
      for (std::thread& worker : workers) worker.join();
    }
    fstat(fileno(temporary), &file);
    std::fclose(temporary);
  }
  state.counters[bench::kTextBytesCounter] = static_cast<double>(text);
  state.counters[bench::kCompressedBytesCounter] = static_cast<double>(file.st_size);
}

}  // namespace

BENCHMARK(RecordedDelivery)->UseRealTime();
BENCHMARK(RecordedDeliveryThroughACompressedRing)->UseRealTime();
BENCHMARK(BankWaits)->UseRealTime();
BENCHMARK(RecordedWaits)->UseRealTime();
BENCHMARK(RecordedWaitsThroughARing)->UseRealTime();
BENCHMARK(CompressedFlood)->Iterations(1)->UseRealTime();
