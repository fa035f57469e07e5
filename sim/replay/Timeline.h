#pragma once

// One card's recorded events on the bank's clock, for clock timing: when the next one falls
// due, at the replay's speed, from the replay's start, to the microsecond. It owns the events
// read and not yet passed; a looping one keeps them all, to start over. Not thread-safe: the
// bank's mutex guards it with the replay.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

#include "sim/files/RecordingModel.h"
#include "sim/files/Scenario.h"

namespace cardsim::replay {

class Timeline {
 public:
  // `lengthUs`: the recording's, a lap's when it loops.
  Timeline(const ReplaySettings& settings, std::int64_t startUs, std::int64_t lengthUs);

  // An event read later: it falls due in its time's turn.
  void Add(Event event);
  // When the next event falls due; none past the end of what is read.
  std::optional<std::int64_t> NextDueUs() const;
  // Passes the next event and gives it; valid until the next Take. Only while one is due.
  const Event& Take();

 private:
  std::deque<Event> events_;
  double speed_;
  bool loop_;
  std::int64_t startUs_;
  std::int64_t lengthUs_;
  std::size_t next_ = 0;    // looping: the next event's place
  std::int64_t lapUs_ = 0;  // the recording's length times the laps done
  Event taken_;
};

}  // namespace cardsim::replay
