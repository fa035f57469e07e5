#pragma once

// The bank's time in milliseconds, or microseconds where less than a millisecond counts: the
// steady clock, or a manual clock that stands still until a test advances it. Not thread-safe:
// the bank's mutex guards it.

#include <chrono>
#include <cstdint>

namespace cardsim {

class Clock {
 public:
  std::int64_t NowMs() const { return NowUs() / 1000; }
  std::int64_t NowUs() const;
  bool IsManual() const { return manual_; }
  // From now on time stands still, at the whole millisecond of the switch, until advanced.
  void UseManual();
  // Time never goes back.
  void AdvanceTo(std::int64_t nowMs);
  // The steady clock's moment for a time of the real clock in microseconds, for timed waits.
  static std::chrono::steady_clock::time_point RealTimePoint(std::int64_t us);

 private:
  bool manual_ = false;
  std::int64_t manualNowUs_ = 0;
};

}  // namespace cardsim
