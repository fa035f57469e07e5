#pragma once

// Prints the runs as usual and keeps what the goals compare: each run's real time per
// iteration and its counters, by name.

#include <benchmark/benchmark.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace bench {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter();
  void ReportRuns(const std::vector<Run>& runs) override;

  // By the benchmark's name and arguments ("CountIRQ/Log1KiB"); none if it did not run.
  std::optional<double> SecondsPerIteration(const std::string& name) const;
  std::optional<double> Counter(const std::string& name, const std::string& counter) const;

 private:
  struct Kept {
    double secondsPerIteration;
    std::map<std::string, double> counters;
  };
  std::map<std::string, Kept> runs_;
};

}  // namespace bench
