// Interrupts counted by the panel against the window layer's bare hand-off, and change-of-state
// updates against counted interrupts. The loops have one shape: the window's thread runs
// hand-offs until the window has taken one more event. The events come from a storming card, so
// the count runs as fast as the panel can take them; on demand, the window's thread raises each
// interrupt once the worker waits, which adds that thread's wake-ups to every count.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

#include "bench/BenchBank.h"
#include "bench/EchoWorker.h"
#include "bench/SwitchCount.h"
#include "bench/WaitingPanel.h"
#include "ui/Thread.h"
#include "ui/headless/Application.h"

namespace {

void BareHandOff(benchmark::State& state) {
  std::uint64_t ran = 0;
  {
    ui::headless::Application app;
    (new bench::EchoWorker(ran))->Start();
    const bench::SwitchCount switches(state);
    for (auto _ : state) {
      if (!bench::RunReports(app, ran, 1)) {
        state.SkipWithError("a report took too long");
        break;
      }
    }
  }
  ui::Thread::WaitForAll(std::chrono::milliseconds(bench::kGenerousMs));
}

void CountOn(benchmark::State& state, bench::PanelCard card) {
  ui::headless::Application app;
  bench::WaitingPanel panel(app, card);
  if (!panel.Ready()) {
    state.SkipWithError("the bank did not load");
    return;
  }
  const bench::SwitchCount switches(state);
  for (auto _ : state) {
    if (!panel.CountInterrupts(1)) {
      state.SkipWithError("an interrupt was not counted in time");
      break;
    }
  }
}

void PanelCounting(benchmark::State& state) { CountOn(state, bench::PanelCard::Storming); }

void PanelCountingOnDemand(benchmark::State& state) {
  CountOn(state, bench::PanelCard::RaisedOnDemand);
}

void PanelCOSUpdates(benchmark::State& state) {
  ui::headless::Application app;
  bench::WaitingPanel panel(app, bench::PanelCard::StormingTwoGroup);
  if (!panel.Ready()) {
    state.SkipWithError("the bank did not load");
    return;
  }
  const bench::SwitchCount switches(state);
  for (auto _ : state) {
    if (!panel.UpdateInputs()) {
      state.SkipWithError("an update did not arrive in time");
      break;
    }
  }
}

}  // namespace

BENCHMARK(BareHandOff)->UseRealTime();
BENCHMARK(PanelCounting)->UseRealTime();
BENCHMARK(PanelCountingOnDemand)->UseRealTime();
BENCHMARK(PanelCOSUpdates)->UseRealTime();
