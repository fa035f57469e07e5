#pragma once

// One card's recorded events on the bank's clock, for clock timing: when the next one falls
// due, at the replay's speed, from the replay's start, to the microsecond. Not thread-safe: the
// bank's mutex guards it with the replay.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "sim/files/RecordingModel.h"
#include "sim/files/Scenario.h"

namespace cardsim::replay {

class Timeline {
 public:
  Timeline(const ReplaySettings& settings, std::size_t card, std::int64_t startUs);

  // When the next event falls due; none past the end.
  std::optional<std::int64_t> NextDueUs() const;
  // The next event, or null past the end; Advance() passes it (a loop starts over).
  const Event* Next() const;
  void Advance();

  std::size_t Passed() const { return passed_; }
  std::size_t Size() const { return events().size(); }

 private:
  const std::vector<Event>& events() const { return recording_->cards[card_].events; }

  std::shared_ptr<const Recording> recording_;
  std::size_t card_;
  double speed_;
  bool loop_;
  std::int64_t startUs_;
  std::size_t next_ = 0;
  std::int64_t lapUs_ = 0;  // the recording's length times the laps done
  std::size_t passed_ = 0;
};

}  // namespace cardsim::replay
