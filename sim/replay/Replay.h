#pragma once

// A replay's check of what the panel asks against what the recording holds. The window's calls
// are matched in the order they were recorded, each card's waits in the order they were made on
// it. A call the recording does not hold, or one that passes recorded calls by, is a divergence:
// what was asked, when, and what the recording held there. Not thread-safe: the bank's mutex
// guards it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sim/Scenario.h"
#include "sim/replay/Recording.h"
#include "sim/replay/Timeline.h"

namespace cardsim::replay {

class Replay {
 public:
  Replay(const ReplaySettings& settings, std::int64_t startMs);

  // The recorded call that the panel's call `op` on `card` (-1: none) replays, or null when the
  // recording holds none: the bank then answers as a card of its kind does by default.
  const Call* Match(std::string_view op, std::int32_t card, std::int64_t nowMs);
  // A wait begun on the card; a change-of-state wait with its group count.
  void BeginWait(std::string_view op, std::int32_t card, std::uint32_t groups, std::int64_t nowMs);

  // Lines for a person: the replay, each card's place in its recording (`timelines`, one per
  // card), and the divergences.
  std::vector<std::string> Describe(const std::vector<const Timeline*>& timelines,
                                    std::int64_t nowMs) const;

 private:
  void Diverge(std::int64_t nowMs, const std::string& text);
  std::string Seconds(std::int64_t nowMs) const;

  std::shared_ptr<const Recording> recording_;
  ReplaySettings settings_;
  std::int64_t startMs_;
  std::size_t nextCall_ = 0;
  std::size_t callsMatched_ = 0;
  std::vector<std::size_t> waitsBegun_;  // per card
  std::vector<std::string> divergences_;
  std::size_t divergencesDropped_ = 0;
};

// A recorded answer of QueryCardInfo, written to the caller's outputs as the driver wrote them.
std::uint32_t AnswerQuery(const Call& call, std::uint32_t* deviceId, std::uint32_t* base,
                          std::uint32_t* nameSize, char* name);

// "WDGReadTemp(3)", "GetNumCards()".
std::string CallName(std::string_view op, std::int32_t card);

}  // namespace cardsim::replay
