// The panel while 0 to 8 of its cards are flooded with interrupts: how long a click posted from
// another thread waits for its handler, how late a due timer tick runs, and how many interrupts
// are counted a second, summed over the cards. The window's loop takes input and a due tick
// before its next batch of reports, so the first two grow by at most one batch.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <semaphore>
#include <thread>

#include "bench/BenchBank.h"
#include "bench/FloodedPanel.h"
#include "bench/Samples.h"
#include "ui/Timer.h"
#include "ui/headless/Application.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kGenerous{bench::kGenerousMs};
constexpr int kSamples = 100;
constexpr std::int64_t kTickMs = 1000;
// Interrupts counted in one iteration of the count.
constexpr std::uint64_t kCountedPerIteration = 256;

// False, with the run skipped, when the bank did not load.
bool Loaded(benchmark::State& state, const bench::FloodedPanel& panel) {
  if (!panel.Ready()) state.SkipWithError("the bank did not load");
  return panel.Ready();
}

// A click on "Read Temp", whose handler sets the temperature label, posted from another thread
// after a pause that varies from click to click, so clicks land anywhere in a batch.
void FloodedClick(benchmark::State& state) {
  ui::headless::Application app;
  bench::FloodedPanel panel(static_cast<int>(state.range(0)));
  if (!Loaded(state, panel)) return;
  ui::Button& button = panel.Form().TempButton;

  std::binary_semaphore next(0);
  std::atomic<bool> done = false;
  Clock::time_point posted;                // the poster's, then the handler's: Post orders them
  std::optional<Clock::duration> latency;  // window thread only
  std::jthread poster([&] {
    for (int click = 0;; ++click) {
      next.acquire();
      if (done) return;
      std::this_thread::sleep_for(std::chrono::microseconds(100 + 37 * (click % 11)));
      posted = Clock::now();
      app.Post([&] {
        button.UserClick();
        latency = Clock::now() - posted;
      });
    }
  });

  bench::Samples samples(state);
  for (auto _ : state) {
    latency.reset();
    next.release();
    if (!app.RunUntil([&] { return latency.has_value(); }, kGenerous)) {
      state.SkipWithError("a click was not taken in time");
      break;
    }
    samples.Add(*latency);
  }
  done = true;
  next.release();
}

// A timer with a one-second period, and the clock moved to its next tick after the floods have
// run a while: how long after the move the tick's handler runs.
void FloodedTick(benchmark::State& state) {
  ui::headless::Application app;
  bench::FloodedPanel panel(static_cast<int>(state.range(0)));
  if (!Loaded(state, panel)) return;
  std::optional<Clock::time_point> ticked;
  ui::Timer timer;
  timer.SetInterval(kTickMs);
  timer.SetOnTimer([&] { ticked = Clock::now(); });
  timer.SetEnabled(true);

  bench::Samples samples(state);
  for (auto _ : state) {
    app.RunUntil([] { return false; }, std::chrono::milliseconds(2));
    ticked.reset();
    const Clock::time_point due = Clock::now();
    app.AdvanceBy(kTickMs);
    if (!ticked) {
      state.SkipWithError("the tick did not come");
      break;
    }
    samples.Add(*ticked - due);
  }
}

// Interrupts counted, summed over the flooding cards: the run's items are the interrupts, and
// its items_per_second counter the rate.
void FloodCounting(benchmark::State& state) {
  ui::headless::Application app;
  bench::FloodedPanel panel(static_cast<int>(state.range(0)));
  if (!Loaded(state, panel)) return;
  const std::uint64_t start = panel.Counted();
  for (auto _ : state) {
    const std::uint64_t target = panel.Counted() + kCountedPerIteration;
    if (!app.RunUntil([&] { return panel.Counted() >= target; }, kGenerous)) {
      state.SkipWithError("the interrupts were not counted in time");
      break;
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(panel.Counted() - start));
}

}  // namespace

BENCHMARK(FloodedClick)->Arg(0)->Arg(1)->Arg(3)->Arg(8)->Iterations(kSamples)->UseManualTime();
BENCHMARK(FloodedTick)->Arg(0)->Arg(1)->Arg(3)->Arg(8)->Iterations(kSamples)->UseManualTime();
BENCHMARK(FloodCounting)->Arg(1)->Arg(3)->Arg(8)->UseRealTime();
