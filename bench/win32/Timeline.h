#pragma once

// One clock for what a periodic card's interrupt goes through: the card's waits, timed around
// the program's own calls of WaitForIRQ, and the hand-off's and the window loop's steps
// (ui/LoopProbe.h), kept apart by thread: the thread waiting on the periodic card, and the
// window's thread. Nothing is recorded outside Start and Stop.

#include <windows.h>

#include <cstdint>
#include <vector>

#include "ui/LoopProbe.h"

namespace bench {

enum class Step : std::uint8_t {
  WaitBegun,
  WaitReturned,  // id: what the wait returned
  Loop,          // a ui::LoopEvent, in `event`
};

struct Mark {
  std::int64_t ticks;  // QueryPerformanceCounter
  std::uint32_t id;
  std::uint32_t detail;
  Step step;
  ui::LoopEvent event;
};

class Timeline {
 public:
  // Once, before any wait: false when the program does not import WaitForIRQ.
  static bool Install(int periodicCard);
  // The window's thread is the caller. Clears what the last trial recorded.
  static void Start();
  static void Stop();
  // Read once the trial's threads have ended.
  static const std::vector<Mark>& Periodic();
  static const std::vector<Mark>& Window();
  // The last trial had more marks than fit; those were left out.
  static bool Overflowed();
  static double TicksPerMicrosecond();
};

}  // namespace bench
