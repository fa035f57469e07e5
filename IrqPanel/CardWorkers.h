#pragma once

// The workers of each card, as an abort must know them. A worker between two waits has nothing
// pending in the driver for an abort to end, so an abort also tells the card's running workers,
// through their next report, not to wait again. A worker whose wait ended without an interrupt
// is ending on its own: it no longer runs, so an abort has nothing of it to stop. The window's
// thread and the workers share it, and a worker may still end when the window is gone, so each
// holds it shared.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "threading/Mutex.h"

class TCardWorkers {
 public:
  explicit TCardWorkers(std::size_t cards);

  // Window's thread. A worker's start: the card's abort round, which the worker keeps.
  std::uint32_t Started(int card);
  // Inside a worker's report: whether it may wait again, false once an abort has come since its
  // start.
  bool MayWait(int card, std::uint32_t abortRound);
  // An abort: whether workers of the card were running; none of them waits again.
  bool Abort(int card);

  // The worker's thread: its wait ended without an interrupt, and it goes on to its end.
  void WaitEnded(int card, std::uint32_t abortRound);

 private:
  struct Workers {
    std::uint32_t abortRound = 0;  // aborts that found workers running; a worker keeps its start's
    int running = 0;               // workers of this round, started and whose waits have not ended
  };
  // Null outside the table (no card selected).
  Workers* WorkersOf(int card);

  threading::Mutex mutex_;
  std::vector<Workers> cards_;  // entry i is card i; guarded by mutex_
};
