#pragma once

// Peak memory of counting interrupts: each count runs in a fresh process (this program, started
// again with kCountArgument and the number), and the peak resident size the system records for
// that child is compared between a few and many interrupts.

namespace bench {

inline constexpr const char* kCountArgument = "--count-interrupts";
inline constexpr long kFewInterrupts = 1000;
inline constexpr long kManyInterrupts = 1000000;
// The PeakMemory run's counters: each child's peak resident size in KiB.
inline constexpr const char* kFewPeakCounter = "few_peak_kib";
inline constexpr const char* kManyPeakCounter = "many_peak_kib";

// The child's side: counts `count` interrupts through the panel. The exit code.
int CountInterrupts(const char* count);

}  // namespace bench
