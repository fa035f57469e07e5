/*
 * Steps a cursor through one card's recorded events and converts each one's recorded time to the
 * replay's clock.
 */
#include "sim/replay/Timeline.h"

#include <cmath>

namespace cardsim::replay {

// A recording of zero length never loops: its laps would take no time, and its events would fall
// due at the same instant forever.
Timeline::Timeline(const ReplaySettings& settings, std::size_t card, std::int64_t startUs)
    : recording_(settings.recording),
      card_(card),
      speed_(settings.speed),
      loop_(settings.loop && recording_->lengthUs > 0),
      startUs_(startUs) {}

std::optional<std::int64_t> Timeline::NextDueUs() const {
  const Event* next = Next();
  if (next == nullptr) return std::nullopt;
  // An event at 3 s in the second lap of a 10 s recording falls due 6.5 s after the start at speed
  // 2.
  return startUs_ + std::llround(static_cast<double>(lapUs_ + next->atUs) / speed_);
}

const Event* Timeline::Next() const { return next_ < Size() ? &events()[next_] : nullptr; }

void Timeline::Advance() {
  if (next_ >= Size()) return;
  ++passed_;
  if (++next_ == Size() && loop_) {
    next_ = 0;
    lapUs_ += recording_->lengthUs;
  }
}

}  // namespace cardsim::replay
