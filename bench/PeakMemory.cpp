/*
 * Covers both sides of the measurement: the benchmark forks and execs this same program once per
 * count, and CountInterrupts is the work done in that child. The two processes share nothing but
 * the command line, the exit code and the usage the kernel hands back. A child that fails yields
 * no figure, and the run then reports an error instead of counters.
 */
#include "bench/PeakMemory.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "bench/WaitingPanel.h"
#include "ui/headless/Application.h"

namespace bench {

int CountInterrupts(const char* count) {
  char* end = nullptr;
  const long interrupts = std::strtol(count, &end, 10);
  // Turns away an empty string (end stays at count), trailing characters as in "10x", and
  // negatives; 0 passes.
  if (end == count || *end != '\0' || interrupts < 0) return EXIT_FAILURE;
  ui::headless::Application app;
  WaitingPanel panel(app, PanelCard::Storming);
  if (!panel.Ready()) return EXIT_FAILURE;
  for (long i = 0; i < interrupts; ++i) {
    // One at a time, so each interrupt has the panel's full time limit to itself.
    if (!panel.CountInterrupts(1)) return EXIT_FAILURE;
  }
  return EXIT_SUCCESS;
}

namespace {

// The peak resident size in KiB of a child counting `interrupts`; none if it failed.
std::optional<long> PeakOfCounting(long interrupts) {
  const std::string count = std::to_string(interrupts);
  const pid_t child = fork();
  if (child < 0) return std::nullopt;
  if (child == 0) {
    // Only exec and _exit are safe here: other threads of the parent may hold locks.
    execl("/proc/self/exe", "panel_bench", kCountArgument, count.c_str(), nullptr);
    _exit(EXIT_FAILURE);
  }
  int status = 0;
  rusage usage{};
  // The usage is this child's alone; RUSAGE_CHILDREN would give the largest of the children waited
  // for.
  if (wait4(child, &status, 0, &usage) != child) return std::nullopt;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != EXIT_SUCCESS) return std::nullopt;
  return usage.ru_maxrss;
}

void PeakMemory(benchmark::State& state) {
  for (auto _ : state) {
    const std::optional<long> few = PeakOfCounting(kFewInterrupts);
    const std::optional<long> many = PeakOfCounting(kManyInterrupts);
    if (!few || !many) {
      state.SkipWithError("a counting child failed");
      break;
    }
    state.counters[kFewPeakCounter] = static_cast<double>(*few);
    state.counters[kManyPeakCounter] = static_cast<double>(*many);
  }
}

BENCHMARK(PeakMemory)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

}  // namespace bench
