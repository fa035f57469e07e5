// The panel's benchmarks: every figure is a ratio of two runs of this one process, because
// absolute times drift on shared machines. Run with an interrupt count after kCountArgument, it
// is the child whose peak memory PeakMemory measures.

#include <benchmark/benchmark.h>
#include <sched.h>

#include <cstring>

#include "bench/Goals.h"
#include "bench/PeakMemory.h"
#include "bench/RatioReporter.h"

namespace {

// Everything runs on one CPU, the children too: across CPUs a wake-up's cost swings by a third
// from run to run on a shared machine, which would drown the ratios; on one it is a plain
// context switch, the platform's lowest floor, so the panel's own share shows the most.
void PinToOneCpu() {
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (!CPU_ISSET(cpu, &allowed)) continue;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    sched_setaffinity(0, sizeof one, &one);
    return;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], bench::kCountArgument) == 0) {
    return bench::CountInterrupts(argv[2]);
  }
  PinToOneCpu();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  bench::PrintGoals(reporter);
  benchmark::Shutdown();
  return 0;
}
