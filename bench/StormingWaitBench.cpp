// The bank's own cost of one wait, without a thread switch: WaitForIRQ on a storming card, on the
// benchmark's thread, returns at once with the interrupt the wait met. It is the path every
// counted interrupt takes through the bank (lock, catch-up, the card's counts and re-arm gap,
// the storm's interrupt, the wake), so what the bank adds to a wait shows here first.

#include <benchmark/benchmark.h>

#include "bench/BenchBank.h"
#include "driver/TALWDM.h"
#include "sim/CardSimControl.h"

namespace {

void StormingWait(benchmark::State& state) {
  if (!cardsim::LoadScenarioText(bench::kStormingGenericCard).empty()) {
    state.SkipWithError("the bank did not load");
    return;
  }
  for (auto _ : state) {
    if (WaitForIRQ(0) == 0) {
      state.SkipWithError("the wait failed");
      break;
    }
  }
}

}  // namespace

BENCHMARK(StormingWait);
