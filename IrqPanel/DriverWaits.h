#pragma once

// How many workers are inside a driver wait on each card. The window and its workers share it,
// and a worker may still be inside a wait when the window is gone, so each holds it shared.

#include <atomic>
#include <cstddef>
#include <memory>

class TDriverWaits {
 public:
  explicit TDriverWaits(std::size_t cards);

  // Worker side, around each wait; a card outside the table is not counted.
  void Enter(int card);
  void Leave(int card);
  // Any thread.
  bool Inside(int card) const;

 private:
  std::atomic<int>* CountOf(int card) const;

  std::size_t cards_;
  std::unique_ptr<std::atomic<int>[]> counts_;
};
