/*
 * Fills a map from run name to figures as the library hands over finished runs, and answers
 * lookups from it. The lookups only read, so they find nothing until ReportRuns has seen the run.
 */
#include "bench/RatioReporter.h"

#include <unistd.h>

namespace bench {

// In colour only on a terminal, so a saved run reads plainly.
RatioReporter::RatioReporter()
    : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
  ConsoleReporter::ReportRuns(runs);
  for (const Run& run : runs) {
    // With repetitions, the median stands for them.
    const bool wanted = run.run_type == Run::RT_Iteration || run.aggregate_name == "median";
    // Also keeps the division below from a zero divisor.
    if (!wanted || run.error_occurred || run.iterations == 0) continue;
    // Suffixes the library holds apart, such as iterations:1, stay out of the key, so PeakMemory
    // is found by its plain name.
    std::string name = run.run_name.function_name;
    if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
    Kept kept{run.real_accumulated_time / static_cast<double>(run.iterations), {}};
    for (const auto& [counter, value] : run.counters) kept.counters[counter] = value.value;
    // Assignment lets the median replace its repetitions' entries when it is reported after them.
    runs_[name] = std::move(kept);
  }
}

std::optional<double> RatioReporter::SecondsPerIteration(const std::string& name) const {
  const auto found = runs_.find(name);
  if (found == runs_.end()) return std::nullopt;
  return found->second.secondsPerIteration;
}

std::optional<double> RatioReporter::Counter(const std::string& name,
                                             const std::string& counter) const {
  const auto found = runs_.find(name);
  if (found == runs_.end()) return std::nullopt;
  const auto value = found->second.counters.find(counter);
  if (value == found->second.counters.end()) return std::nullopt;
  return value->second;
}

}  // namespace bench
