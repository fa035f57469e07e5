#pragma once

// One card's recorded events on the bank's clock, for clock timing: the events read so far
// that have not fallen due, and when the next one falls due, at the replay's speed, from the
// replay's start, to the microsecond. Not thread-safe: the bank's mutex guards it with the
// replay.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

#include "sim/replay/Recording.h"

namespace cardsim::replay {

class Timeline {
 public:
  Timeline(double speed, std::int64_t startUs) : speed_(speed), startUs_(startUs) {}

  // An event read, its time counted from the replay's first lap; kept in time order.
  void Add(Event event);
  // When the next event falls due; none while none is held.
  std::optional<std::int64_t> NextDueUs() const;
  // The next event, taken out; Empty() must be false.
  Event Take();

  bool Empty() const { return events_.empty(); }
  std::size_t Held() const { return events_.size(); }

 private:
  double speed_;
  std::int64_t startUs_;
  std::deque<Event> events_;
};

}  // namespace cardsim::replay
