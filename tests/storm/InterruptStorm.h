#pragma once

// A thread of the test that raises interrupts and input changes on random cards as fast as it
// can, from a fixed seed, until stopped; it counts, per card, what it raised and what a wait took.

#include <cstdint>
#include <span>
#include <thread>
#include <vector>

namespace storm {

class InterruptStorm {
 public:
  struct Counts {
    std::uint64_t raised = 0;           // interrupts and input changes
    std::uint64_t interruptsTaken = 0;  // interrupts a wait took
    std::uint64_t inputsTaken = 0;      // input changes a wait took
  };

  // `cosGroups[card]`: the bank's change-of-state groups of each card; 0 gets interrupts only.
  InterruptStorm(std::span<const std::uint32_t> cosGroups, std::uint32_t seed);
  ~InterruptStorm() { Stop(); }
  InterruptStorm(const InterruptStorm&) = delete;
  InterruptStorm& operator=(const InterruptStorm&) = delete;

  // Returns once the thread has raised its last; the counts are final from then on.
  void Stop();
  const std::vector<Counts>& CountsPerCard() const { return counts_; }

 private:
  std::vector<Counts> counts_;  // the thread's until Stop returns
  std::jthread thread_;
};

}  // namespace storm
