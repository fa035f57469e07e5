/*
 * Turns the finished run's timings and counters into printed lines, each setting a figure against
 * a reference measured in the same run. PrintGoals walks the table of time and rate ratios first,
 * then the peak memory, compression and flood figures, which need arithmetic of their own.
 * Everything is read through the reporter's optional results, so a benchmark that gave no result
 * drops its lines rather than printing a false ratio. A missed goal changes the printed text and
 * nothing else, as the verdicts PrintGoal returns are not used here.
 */
#include "bench/Goals.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "bench/CompressionCounters.h"
#include "bench/GoalLine.h"
#include "bench/PeakMemory.h"
#include "bench/Samples.h"

namespace bench {

namespace {

// A ratio of two runs of this process: of their times per iteration (lower is better), or of
// their rates (higher is better). The reference's runs' times add up.
struct Figure {
  const char* label;
  Better better;
  // This name and those in `against` are the keys the reporter is asked for, so renaming a
  // benchmark without changing them here makes its line vanish silently.
  const char* measured;
  std::vector<const char*> against;
  std::optional<double> goal;  // none: shown to tell where the time goes
};

// The goal is a ceiling on the ratio where lower is better and a floor where higher is: delivery
// may take up to 1.5 times the floor's time, while counting must reach 0.7 of the bare hand-off's
// rate.
const Figure kFigures[] = {
    {"delivery sim/floor", Better::Lower, "SimulatedDelivery", {"FloorPingPong"}, 1.5},
    {"counting rate panel/bare hand-off", Better::Higher, "PanelCounting", {"BareHandOff"}, 0.7},
    {"counting rate panel/floor", Better::Higher, "PanelCounting", {"FloorPingPong"}, 0.68},
    {"counting rate on demand panel/bare hand-off",
     Better::Higher,
     "PanelCountingOnDemand",
     {"BareHandOff"},
     std::nullopt},
    {"counting rate on demand panel/(delivery + bare hand-off)",
     Better::Higher,
     "PanelCountingOnDemand",
     {"SimulatedDelivery", "BareHandOff"},
     std::nullopt},
    {"refresh 4 MiB/1 KiB log, CountIRQ",
     Better::Lower,
     "CountIRQ/Log4MiB",
     {"CountIRQ/Log1KiB"},
     1.5},
    {"refresh 4 MiB/1 KiB log, AddLog", Better::Lower, "AddLog/Log4MiB", {"AddLog/Log1KiB"}, 1.5},
    {"change-of-state rate 2 groups/generic counting",
     Better::Higher,
     "PanelCOSUpdates",
     {"PanelCounting"},
     0.8},
    {"delivery rate through the recorder/bank alone",
     Better::Higher,
     "RecordedDelivery",
     {"SimulatedDelivery"},
     0.9},
    {"delivery rate through the recorder into a ring of compressed parts/bank alone",
     Better::Higher,
     "RecordedDeliveryThroughACompressedRing",
     {"SimulatedDelivery"},
     0.9},
    {"storming wait rate through the recorder/bank alone",
     Better::Higher,
     "RecordedWaits",
     {"BankWaits"},
     std::nullopt},
};

// The growth itself is held to this, not a ratio of the two peaks.
constexpr double kPeakGrowthGoalKiB = 1024;

// With flooding cards, a click waits at most for one batch of reports, one a flooding card,
// before its handler runs, and a due tick likewise: the median's bound is the idle median and a
// bare hand-off round trip of this run for each flooding card and one more.
constexpr int kFloods[] = {1, 3, 8};
// Counting while cards flood: each card's share of the interrupts counted against its share of
// the bare hand-off's rate, the window's thread's floor.
constexpr double kFloodCountingGoal = 0.8;
// Google Benchmark's rate of the items a run processed.
constexpr const char* kRateCounter = "items_per_second";

std::string Run(const char* name, double value, const char* unit) {
  return std::string(name) + " " + Amount(value, unit);
}

// Both kinds of figure start from seconds per iteration; a rate is the inverse. With 10 us
// measured against 7 us, the rates are 100000 and about 142857 a second, a ratio of 0.70.
void PrintFigure(const RatioReporter& reporter, const Figure& figure) {
  const std::optional<double> measured = reporter.SecondsPerIteration(figure.measured);
  if (!measured) return;
  double against = 0;
  std::string againstName;
  for (const char* name : figure.against) {
    const std::optional<double> seconds = reporter.SecondsPerIteration(name);
    // A sum lacking one of its parts would make the reference too small, so the whole line is
    // dropped.
    if (!seconds) return;
    against += *seconds;
    againstName += (againstName.empty() ? "" : " + ") + std::string(name);
  }
  const bool rate = figure.better == Better::Higher;
  const double value = rate ? 1 / *measured : *measured * 1e6;
  // Times are added before the inversion, since rates of steps done in turn do not add: 10 us and
  // 15 us make 25 us, or 40000 a second.
  const double reference = rate ? 1 / against : against * 1e6;
  const char* unit = rate ? "a second" : "us";
  // PrintGoal always prints a verdict, so a figure without a goal gets its own line here.
  if (!figure.goal) {
    std::printf("%s: %s / %s = %.2f\n", figure.label, Run(figure.measured, value, unit).c_str(),
                Run(againstName.c_str(), reference, unit).c_str(), value / reference);
    return;
  }
  PrintGoal({figure.label, Run(figure.measured, value, unit),
             Run(againstName.c_str(), reference, unit), value / reference, figure.better,
             *figure.goal});
}

void PrintPeakGrowth(const RatioReporter& reporter) {
  const std::optional<double> few = reporter.Counter("PeakMemory", kFewPeakCounter);
  const std::optional<double> many = reporter.Counter("PeakMemory", kManyPeakCounter);
  if (!few || !many) return;
  // The difference leaves out what both runs use alike. It can be negative when the longer run
  // peaked lower, which also meets the goal.
  const double growth = *many - *few;
  // Dividing by the allowance turns it into a ratio held to 1: a growth of 512 KiB reads 0.50.
  PrintGoal({"peak memory growth " + std::to_string(kManyInterrupts) + "/" +
                 std::to_string(kFewInterrupts) + " interrupts counted",
             Amount(*many, "KiB") + " - " + Amount(*few, "KiB") + " = " + Amount(growth, "KiB"),
             "the goal's " + Amount(kPeakGrowthGoalKiB, "KiB"), growth / kPeakGrowthGoalKiB,
             Better::Lower, 1});
}

void PrintCompression(const RatioReporter& reporter) {
  const std::optional<double> text = reporter.Counter("CompressedFlood", kTextBytesCounter);
  const std::optional<double> file = reporter.Counter("CompressedFlood", kCompressedBytesCounter);
  // An empty file would make the ratio a division by zero.
  if (!text || !file || *file == 0) return;
  // The sizes are scaled to MiB for display, but the ratio is taken from the raw bytes, so
  // rounding does not touch it.
  PrintGoal({"a flood recording's text/its compressed file", Amount(*text / 1048576, "MiB"),
             Amount(*file / 1048576, "MiB"), *text / *file, Better::Higher, kCompressionGoal});
}

std::optional<double> FloodFigure(const RatioReporter& reporter, const char* benchmark, int floods,
                                  const char* counter) {
  // The number of flooding cards is the benchmark's argument, giving names such as FloodedClick/3.
  return reporter.Counter(std::string(benchmark) + "/" + std::to_string(floods), counter);
}

std::string Cards(int floods) {
  return std::to_string(floods) + " flooding card" + (floods == 1 ? "" : "s");
}

// The median with each number of flooding cards against its bound (the worst beside it).
void PrintBoundedMedian(const RatioReporter& reporter, const char* benchmark, const char* what,
                        double roundTripUs) {
  // The run without floods is the base of every bound, so without it none of this benchmark's
  // lines can be printed.
  const std::optional<double> idle = FloodFigure(reporter, benchmark, 0, kMedianCounter);
  if (!idle) return;
  for (const int floods : kFloods) {
    const std::optional<double> median = FloodFigure(reporter, benchmark, floods, kMedianCounter);
    const std::optional<double> worst = FloodFigure(reporter, benchmark, floods, kWorstCounter);
    // One missing number of cards does not hide the others.
    if (!median || !worst) continue;
    // With an idle median of 20 us, round trips of 10 us and 3 flooding cards, the bound is 20 + 4
    // * 10 = 60 us; a median of 45 us then reads 0.75.
    const double bound = *idle + (floods + 1) * roundTripUs;
    char reference[160];
    std::snprintf(reference, sizeof reference,
                  "idle median %.2f us + %d round trips of %.2f us = %.1f us", *idle, floods + 1,
                  roundTripUs, bound);
    PrintGoal({std::string(what) + ", median with " + Cards(floods) + " (worst " +
                   Amount(*worst, "us") + ")",
               Amount(*median, "us"), reference, *median / bound, Better::Lower, 1});
  }
}

void PrintFloodGoals(const RatioReporter& reporter) {
  // The bare hand-off is the yardstick for the click, tick and counting goals alike, so all of
  // them depend on it having run.
  const std::optional<double> roundTrip = reporter.SecondsPerIteration("BareHandOff");
  if (!roundTrip) return;
  const double roundTripUs = *roundTrip * 1e6;
  PrintBoundedMedian(reporter, "FloodedClick", "click to handler", roundTripUs);
  PrintBoundedMedian(reporter, "FloodedTick", "tick lateness", roundTripUs);
  for (const int floods : kFloods) {
    const std::optional<double> rate = FloodFigure(reporter, "FloodCounting", floods, kRateCounter);
    if (!rate) continue;
    const double perCard = *rate / floods;
    // The window's thread is shared by the cards, so its rate is split among them: a 10 us round
    // trip is 100000 a second, or 12500 for each of 8 cards. A total of 90000 counted gives 11250
    // a card, a ratio of 0.90.
    const double share = 1 / *roundTrip / floods;
    PrintGoal({"interrupts counted a card with " + Cards(floods), Amount(perCard, "a second"),
               "its share of the bare hand-off's " + Amount(share, "a second"), perCard / share,
               Better::Higher, kFloodCountingGoal});
  }
}

}  // namespace

void PrintGoals(const RatioReporter& reporter) {
  std::printf("\nGoals: figure / its reference in this run = ratio (goal):\n");
  for (const Figure& figure : kFigures) PrintFigure(reporter, figure);
  PrintPeakGrowth(reporter);
  PrintCompression(reporter);
  PrintFloodGoals(reporter);
}

}  // namespace bench
