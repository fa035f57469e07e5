/*
 * Turns the results of a finished benchmark run into printed lines, so it has to be called after
 * the benchmarks have run and the reporter holds their figures. Ratios of times or rates come from
 * one table, while peak memory and the flooding runs have their own printers because they read
 * named counters instead of times per iteration. Lookups return optionals, and a line whose
 * figures are absent is left out, so a run of only some benchmarks still prints what it can.
 * Verdicts are text only: a missed goal changes nothing but the printed word.
 */
#include "bench/Goals.h"

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "bench/GoalDigits.h"
#include "bench/PeakMemory.h"
#include "bench/Samples.h"

namespace bench {

namespace {

// The counting rate ratio panel/floor when reports still came before the window's messages:
// the median of five runs of that build on the machine in docs/performance.md.
// One flooding card must now count at least 0.8 of that.
constexpr double kCountingBefore = 0.85;
constexpr double kCountingGoal = 0.8 * kCountingBefore;

// A ratio of times per iteration (lower is better), or of rates (higher is better: the inverse
// ratio of times). The compared runs' times add up.
struct Figure {
  const char* label;
  bool isRate;
  // The names here and in the next field are lookup keys: one that finds no result silently drops
  // the line.
  const char* measured;
  std::vector<const char*> against;
  // A lower bound when isRate is set, otherwise an upper bound.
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
    {"delivery rate ratio through the recorder/bank alone",
     true,
     "RecordedDelivery",
     {"SimulatedDelivery"},
     0.9},
    {"storming wait rate ratio through the recorder/bank alone",
     true,
     "RecordedWaits",
     {"BankWaits"},
     std::nullopt},
    // Against the floor, which the hand-off's own changes do not move.
    {"counting rate ratio panel/floor, against 0.8 of it before reports took their turn after "
     "the window's messages",
     true,
     "PanelCounting",
     {"FloorPingPong"},
     kCountingGoal},
};

// Bounds the change in both directions: a peak that shrinks by more than this also counts as
// missed.
constexpr double kPeakGrowthGoalKiB = 1024;

// With flooding cards, a click waits at most for one batch of reports before its handler runs,
// and a due tick likewise.
constexpr int kFloods[] = {1, 3, 8};
// With an idle median of 100 us, the click bound is 3 x 100 + 16000 = 16300 us. The factor and
// both allowances are also written out in the printed goal texts, so change them together.
constexpr double kClickFactor = 3;
constexpr double kFrameUs = 16000;
constexpr double kTickAllowanceUs = 20000;
// Google Benchmark's rate of the items a run processed.
constexpr const char* kRateCounter = "items_per_second";

void PrintFigure(const RatioReporter& reporter, const Figure& figure) {
  const std::optional<double> measured = reporter.SecondsPerIteration(figure.measured);
  if (!measured) return;
  double against = 0;
  for (const char* name : figure.against) {
    const std::optional<double> seconds = reporter.SecondsPerIteration(name);
    if (!seconds) return;
    // Several runs stand for steps done one after another, so their times add: 6 us and 2 us make
    // a combined 8 us.
    against += *seconds;
  }
  // Rates are inverse times, so the division flips: 10 us measured against 8 us gives a rate ratio
  // of 0.8, but a time ratio of 1.25.
  const double ratio = figure.isRate ? against / *measured : *measured / against;
  if (!figure.goal) {
    std::printf("%s: %.2f\n", figure.label, ratio);
    return;
  }
  const int decimals = GoalDecimals(ratio, *figure.goal);
  // Judged on the unrounded ratio; 1.504 against 1.5 misses and prints with three decimals, as
  // 1.504 and 1.500.
  const bool met = figure.isRate ? ratio >= *figure.goal : ratio <= *figure.goal;
  std::printf("%s: %.*f (goal %s %.*f: %s)", figure.label, decimals, ratio,
              figure.isRate ? ">=" : "<=", decimals, *figure.goal, met ? "met" : "MISSED");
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

std::optional<double> FloodFigure(const RatioReporter& reporter, const char* benchmark, int floods,
                                  const char* counter) {
  // Builds names such as FloodedClick/3, the benchmark followed by its flood count.
  return reporter.Counter(std::string(benchmark) + "/" + std::to_string(floods), counter);
}

void PrintFloodGoals(const RatioReporter& reporter) {
  // Without the idle run there is no bound, so the whole group is skipped; a missing flood count
  // skips only its own line.
  if (const std::optional<double> idle = FloodFigure(reporter, "FloodedClick", 0, kMedianCounter)) {
    const double bound = kClickFactor * *idle + kFrameUs;
    for (const int floods : kFloods) {
      const std::optional<double> worst =
          FloodFigure(reporter, "FloodedClick", floods, kWorstCounter);
      if (!worst) continue;
      std::printf(
          "click to handler, worst with %d flooding card%s/idle median: %.0f/%.0f us = %.1f "
          "(goal worst <= 3 x idle median + 16 ms = %.0f us: %s)\n",
          floods, floods == 1 ? "" : "s", *worst, *idle, *worst / *idle, bound,
          *worst <= bound ? "met" : "MISSED");
    }
  }
  // Ticks compare worst with worst, unlike clicks, whose baseline is the idle median.
  if (const std::optional<double> idle = FloodFigure(reporter, "FloodedTick", 0, kWorstCounter)) {
    const double bound = *idle + kTickAllowanceUs;
    for (const int floods : kFloods) {
      const std::optional<double> worst =
          FloodFigure(reporter, "FloodedTick", floods, kWorstCounter);
      if (!worst) continue;
      std::printf(
          "tick lateness, worst with %d flooding card%s/idle worst: %.0f/%.0f us "
          "(goal <= idle worst + 20 ms = %.0f us: %s)\n",
          floods, floods == 1 ? "" : "s", *worst, *idle, bound, *worst <= bound ? "met" : "MISSED");
    }
  }
  // The baseline is one flooding card, as counting is not run with none. The total rate must not
  // drop as cards are added: 90000 against 100000 a second is 0.90, a miss.
  if (const std::optional<double> one = FloodFigure(reporter, "FloodCounting", 1, kRateCounter)) {
    for (const int floods : {3, 8}) {
      const std::optional<double> rate =
          FloodFigure(reporter, "FloodCounting", floods, kRateCounter);
      if (!rate) continue;
      const double ratio = *rate / *one;
      const int decimals = GoalDecimals(ratio, 1);
      std::printf(
          "counting rate ratio %d/1 flooding cards: %.0f/%.0f a second = %.*f "
          "(goal >= %.*f: %s)\n",
          floods, *rate, *one, decimals, ratio, decimals, 1.0, *rate >= *one ? "met" : "MISSED");
    }
  }
}

}  // namespace

void PrintGoals(const RatioReporter& reporter) {
  for (const Figure& figure : kFigures) PrintFigure(reporter, figure);
  PrintPeakGrowth(reporter);
  PrintFloodGoals(reporter);
}

}  // namespace bench
