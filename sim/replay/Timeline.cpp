#include "sim/replay/Timeline.h"

#include <cmath>

namespace cardsim::replay {

Timeline::Timeline(const ReplaySettings& settings, std::size_t card, std::int64_t startMs)
    : recording_(settings.recording),
      card_(card),
      speed_(settings.speed),
      loop_(settings.loop && recording_->lengthUs > 0),
      startMs_(startMs) {}

std::optional<std::int64_t> Timeline::NextDueMs() const {
  const Event* next = Next();
  if (next == nullptr || AsFastAsWaits()) return std::nullopt;
  const double atUs = static_cast<double>(lapUs_ + next->atUs) / speed_;
  return startMs_ + static_cast<std::int64_t>(std::ceil(atUs / 1000));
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
