#pragma once

// The process's context switches over a benchmark's loop, shown per iteration as "switches":
// what a round across threads costs in wake-ups, the bulk of its time.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace bench {

class SwitchCount {
 public:
  explicit SwitchCount(benchmark::State& state) : state_(state), start_(Now()) {}
  ~SwitchCount() {
    state_.counters["switches"] =
        benchmark::Counter(Now() - start_, benchmark::Counter::kAvgIterations);
  }
  SwitchCount(const SwitchCount&) = delete;
  SwitchCount& operator=(const SwitchCount&) = delete;

 private:
  // Every thread's, the ended ones' too.
  static double Now() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_nvcsw + usage.ru_nivcsw);
  }

  benchmark::State& state_;
  const double start_;
};

}  // namespace bench
