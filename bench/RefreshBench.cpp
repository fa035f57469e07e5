// The cost of one report on the selected card must not grow with its log: CountIRQ and AddLog
// with a 1 KiB log and with a 4 MiB log.

#include <benchmark/benchmark.h>

#include <cstddef>

#include "IrqPanel/MainUnit.h"
#include "bench/BenchBank.h"
#include "ui/headless/Application.h"

namespace {

class SelectedCard {
 public:
  explicit SelectedCard(std::size_t logBytes) {
    // Nothing waits on the card here, so it never storms.
    ready_ = cardsim::LoadScenarioText(bench::kStormingTwoGroupCard).empty();
    if (!ready_) return;
    form_.Create();
    auto& log = form_.Cards[0].Log;
    while (log.size() < logBytes) log += "Petting watchdog, pet 1 of 3...\r\n\r\n";
    form_.CardComboChange();
  }
  bool Ready() const { return ready_; }
  TMainForm& Form() { return form_; }

 private:
  ui::headless::Application app_;
  TMainForm form_;
  bool ready_ = false;
};

void CountIRQ(benchmark::State& state, std::size_t logBytes) {
  SelectedCard card(logBytes);
  if (!card.Ready()) state.SkipWithError("the bank did not load");
  for (auto _ : state) card.Form().CountIRQ(0);
}

void AddLog(benchmark::State& state, std::size_t logBytes) {
  SelectedCard card(logBytes);
  if (!card.Ready()) state.SkipWithError("the bank did not load");
  for (auto _ : state) card.Form().AddLog(0, "Watchdog IRQ handler started.");
}

constexpr std::size_t kSmallLog = 1 << 10;
constexpr std::size_t kLargeLog = 4 << 20;

}  // namespace

BENCHMARK_CAPTURE(CountIRQ, Log1KiB, kSmallLog);
BENCHMARK_CAPTURE(CountIRQ, Log4MiB, kLargeLog);
BENCHMARK_CAPTURE(AddLog, Log1KiB, kSmallLog);
BENCHMARK_CAPTURE(AddLog, Log4MiB, kLargeLog);
