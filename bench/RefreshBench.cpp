// The cost of one report on the selected card must not grow with its log: CountIRQ and AddLog
// with a 1 KiB log and with a 4 MiB log, and their ratio.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "Application.h"
#include "CardSimControl.h"
#include "MainUnit.h"

namespace {

// A change-of-state card: its refresh does the most (label, group, port write).
constexpr const char* kBank = "[[card]]\ndevice_id = 0x7A20\nbase = 0x2C0\nname = \"COS\"\n";

class SelectedCard {
 public:
  explicit SelectedCard(std::size_t logBytes) {
    cardsim::LoadScenarioText(kBank);
    form_.Create();
    auto& log = form_.Cards[0].Log;
    while (log.size() < logBytes) log += "Petting watchdog, pet 1 of 3...\r\n\r\n";
    form_.CardComboChange();
  }
  TMainForm& Form() { return form_; }

 private:
  ui::headless::Application app_;
  TMainForm form_;
};

void CountIRQ(benchmark::State& state) {
  SelectedCard card(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) card.Form().CountIRQ(0);
}

void AddLog(benchmark::State& state) {
  SelectedCard card(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) card.Form().AddLog(0, "Watchdog IRQ handler started.");
}

constexpr std::int64_t kSmallLog = 1 << 10;
constexpr std::int64_t kLargeLog = 4 << 20;
BENCHMARK(CountIRQ)->Arg(kSmallLog)->Arg(kLargeLog);
BENCHMARK(AddLog)->Arg(kSmallLog)->Arg(kLargeLog);

// Prints as usual, and keeps each run's time per iteration for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration) times[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const char* name : {"CountIRQ", "AddLog"}) {
    const std::string base = name;
    const auto small = reporter.times.find(base + "/" + std::to_string(kSmallLog));
    const auto large = reporter.times.find(base + "/" + std::to_string(kLargeLog));
    if (small == reporter.times.end() || large == reporter.times.end()) continue;
    std::printf("%s ratio 4 MiB / 1 KiB log: %.2f\n", name, large->second / small->second);
  }
  benchmark::Shutdown();
  return 0;
}
