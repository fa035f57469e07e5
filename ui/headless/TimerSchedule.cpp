/*
 * Keeps at most one entry per timer in an unsorted list and scans it for the next one due.
 * Starting or stopping a timer changes the list, so a pointer from Earliest must not be used after
 * either.
 */
#include "ui/headless/TimerSchedule.h"

#include <tuple>

namespace ui::headless {

// Started at 500 with an interval of 1000, a timer is due at 1500; a restart takes a new order, so
// it then loses ties to timers started earlier.
void TimerSchedule::Start(Timer& timer, std::int64_t nowMs, unsigned intervalMs) {
  Stop(timer);
  if (intervalMs == 0) return;
  entries_.push_back({&timer, nowMs + intervalMs, intervalMs, nextStartOrder_++});
}

void TimerSchedule::Stop(const Timer& timer) {
  std::erase_if(entries_, [&](const Entry& entry) { return entry.timer == &timer; });
}

TimerSchedule::Entry* TimerSchedule::Earliest(std::int64_t targetMs) {
  Entry* earliest = nullptr;
  for (Entry& entry : entries_) {
    if (entry.dueMs > targetMs) continue;
    if (earliest == nullptr ||
        std::tie(entry.dueMs, entry.startOrder) < std::tie(earliest->dueMs, earliest->startOrder)) {
      earliest = &entry;
    }
  }
  return earliest;
}

}  // namespace ui::headless
