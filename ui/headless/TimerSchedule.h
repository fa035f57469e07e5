#pragma once

#include <cstdint>
#include <vector>

namespace ui {
class Timer;
}  // namespace ui

namespace ui::headless {

// The started timers of the manual clock, with when each is next due. Window thread only.
class TimerSchedule {
 public:
  struct Entry {
    Timer* timer;
    std::int64_t dueMs;
    unsigned intervalMs;
    std::uint64_t startOrder;  // breaks ties between timers due at the same time
  };

  // (Re)starts the timer's period; an interval of 0 never falls due.
  void Start(Timer& timer, std::int64_t nowMs, unsigned intervalMs);
  void Stop(const Timer& timer);
  // The timer due first at or before `targetMs` (ties: the one started first), or null.
  Entry* Earliest(std::int64_t targetMs);

 private:
  std::vector<Entry> entries_;
  std::uint64_t nextStartOrder_ = 0;
};

}  // namespace ui::headless
