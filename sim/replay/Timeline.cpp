#include "sim/replay/Timeline.h"

#include <cmath>
#include <iterator>
#include <utility>

namespace cardsim::replay {

void Timeline::Add(Event event) {
  // Lines come in the order the calls returned, which is mostly the events' order.
  auto at = events_.end();
  while (at != events_.begin() && std::prev(at)->atUs > event.atUs) --at;
  events_.insert(at, std::move(event));
}

std::optional<std::int64_t> Timeline::NextDueUs() const {
  if (events_.empty()) return std::nullopt;
  return startUs_ + std::llround(static_cast<double>(events_.front().atUs) / speed_);
}

Event Timeline::Take() {
  Event event = std::move(events_.front());
  events_.pop_front();
  return event;
}

}  // namespace cardsim::replay
