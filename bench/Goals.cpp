#include "bench/Goals.h"

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "bench/PeakMemory.h"

namespace bench {

namespace {

// A ratio of times per iteration (lower is better), or of rates (higher is better: the inverse
// ratio of times). The compared runs' times add up.
struct Figure {
  const char* label;
  bool isRate;
  const char* measured;
  std::vector<const char*> against;
  std::optional<double> goal;  // none: shown to tell where the time goes
};

const Figure kFigures[] = {
    {"delivery ratio sim/floor", false, "SimulatedDelivery", {"FloorPingPong"}, 1.5},
    {"counting rate ratio panel/bare hand-off", true, "PanelCounting", {"BareHandOff"}, 0.7},
    {"counting rate on demand ratio panel/bare hand-off",
     true,
     "PanelCountingOnDemand",
     {"BareHandOff"},
     std::nullopt},
    {"counting rate on demand ratio panel/(delivery + bare hand-off)",
     true,
     "PanelCountingOnDemand",
     {"SimulatedDelivery", "BareHandOff"},
     std::nullopt},
    {"refresh ratio 4 MiB/1 KiB log, CountIRQ",
     false,
     "CountIRQ/Log4MiB",
     {"CountIRQ/Log1KiB"},
     1.5},
    {"refresh ratio 4 MiB/1 KiB log, AddLog", false, "AddLog/Log4MiB", {"AddLog/Log1KiB"}, 1.5},
    {"change-of-state rate ratio 2 groups/generic counting",
     true,
     "PanelCOSUpdates",
     {"PanelCounting"},
     0.8},
};

constexpr double kPeakGrowthGoalKiB = 1024;

void PrintFigure(const RatioReporter& reporter, const Figure& figure) {
  const std::optional<double> measured = reporter.SecondsPerIteration(figure.measured);
  if (!measured) return;
  double against = 0;
  for (const char* name : figure.against) {
    const std::optional<double> seconds = reporter.SecondsPerIteration(name);
    if (!seconds) return;
    against += *seconds;
  }
  const double ratio = figure.isRate ? against / *measured : *measured / against;
  std::printf("%s: %.2f", figure.label, ratio);
  if (figure.goal) {
    const bool met = figure.isRate ? ratio >= *figure.goal : ratio <= *figure.goal;
    std::printf(" (goal %s %.2f: %s)", figure.isRate ? ">=" : "<=", *figure.goal,
                met ? "met" : "MISSED");
  }
  std::printf("\n");
}

void PrintPeakGrowth(const RatioReporter& reporter) {
  const std::optional<double> few = reporter.Counter("PeakMemory", kFewPeakCounter);
  const std::optional<double> many = reporter.Counter("PeakMemory", kManyPeakCounter);
  if (!few || !many) return;
  const double growth = *many - *few;
  std::printf(
      "peak memory %ld/%ld interrupts: %.0f/%.0f KiB, %+.0f KiB (goal within %.0f KiB: %s)\n",
      kManyInterrupts, kFewInterrupts, *many, *few, growth, kPeakGrowthGoalKiB,
      std::fabs(growth) <= kPeakGrowthGoalKiB ? "met" : "MISSED");
}

}  // namespace

void PrintGoals(const RatioReporter& reporter) {
  for (const Figure& figure : kFigures) PrintFigure(reporter, figure);
  PrintPeakGrowth(reporter);
}

}  // namespace bench
