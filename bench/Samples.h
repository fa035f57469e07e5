#pragma once

// Runs whose iterations are samples of a latency: each iteration's time is one sample (the run
// uses manual time), and the run's counters hold their median and worst.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace bench {

// In microseconds.
inline constexpr const char* kMedianCounter = "median_us";
inline constexpr const char* kWorstCounter = "worst_us";

class Samples {
 public:
  explicit Samples(benchmark::State& state) : state_(state) {}
  ~Samples() {
    if (seconds_.empty()) return;
    std::sort(seconds_.begin(), seconds_.end());
    state_.counters[kMedianCounter] = seconds_[seconds_.size() / 2] * 1e6;
    state_.counters[kWorstCounter] = seconds_.back() * 1e6;
  }
  Samples(const Samples&) = delete;
  Samples& operator=(const Samples&) = delete;

  void Add(std::chrono::steady_clock::duration sample) {
    const double seconds = std::chrono::duration<double>(sample).count();
    state_.SetIterationTime(seconds);
    seconds_.push_back(seconds);
  }

 private:
  benchmark::State& state_;
  std::vector<double> seconds_;
};

}  // namespace bench
