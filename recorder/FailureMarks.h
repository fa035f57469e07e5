#pragma once

// The recorder's own marks at the first failure of each kind, so that an engineer finds the
// moment a fault first showed in a long recording: the first wait that failed with each error
// (the driver's refusal of a wait while one is pending included), but an abort's, which the
// panel asks for. Not thread-safe: the recording's queue lock guards it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "recording/Event.h"

namespace recorder {

class FailureMarks {
 public:
  // The note of the mark this call makes, if it is the first of its kind; none mostly.
  std::optional<std::string> Of(const recording::Event& event);

 private:
  // The errors marked so far; beyond them a failure makes no mark.
  std::array<std::uint32_t, 16> marked_{};
  std::size_t count_ = 0;
};

// A mark's note: "mark N: WHAT", which cardctl finds by its start.
std::string MarkNote(std::size_t number, const std::string& what);

}  // namespace recorder
