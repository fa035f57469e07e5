// Interrupts waited for through the recorder's capture into a recording (a temporary file, its
// writer thread running beside), against the same waits on the bank alone: raised on demand
// once a worker waits, as SimulatedDelivery does, and on a storming card, where each wait is met
// at once and the recorder's whole cost shows against the cheapest wait there is.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "bench/BenchBank.h"
#include "bench/WaitingThread.h"
#include "driver/Operations.h"
#include "driver/TALWDM.h"
#include "recorder/Capture.h"
#include "recorder/Recording.h"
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

}  // namespace

BENCHMARK(RecordedDelivery)->UseRealTime();
BENCHMARK(BankWaits)->UseRealTime();
BENCHMARK(RecordedWaits)->UseRealTime();
