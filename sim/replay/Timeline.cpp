#include "sim/replay/Timeline.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

namespace cardsim::replay {

Timeline::Timeline(const ReplaySettings& settings, std::int64_t startUs, std::int64_t lengthUs)
    : speed_(settings.speed),
      loop_(settings.loop && lengthUs > 0),
      startUs_(startUs),
      lengthUs_(lengthUs) {}

void Timeline::Add(Event event) {
  // Lines come in the order the calls returned, which is mostly the order of their events.
  auto place = events_.end();
  while (place != events_.begin() && std::prev(place)->atUs > event.atUs) --place;
  events_.insert(place, std::move(event));
}

std::optional<std::int64_t> Timeline::NextDueUs() const {
  if (next_ >= events_.size()) return std::nullopt;
  return startUs_ + std::llround(static_cast<double>(lapUs_ + events_[next_].atUs) / speed_);
}

const Event& Timeline::Take() {
  if (loop_) {
    const Event& event = events_[next_];
    if (++next_ == events_.size()) {
      next_ = 0;
      lapUs_ += lengthUs_;
    }
    return event;
  }
  taken_ = std::move(events_.front());
  events_.pop_front();
  return taken_;
}

}  // namespace cardsim::replay
