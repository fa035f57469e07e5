#pragma once

// The recorder's marks, numbered from 1, so that an engineer finds the moment a fault showed in a
// long recording: one on its own at the first failure of each kind, the first wait that failed
// with each error (the driver's refusal of a wait while one is pending included) but an abort's,
// which the panel asks for; and one the user makes in the recorder's box. Not thread-safe: the
// recording's queue lock guards it.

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
  // The note of a mark made for `what`.
  std::string Made(const std::string& what);

 private:
  // The errors marked so far; beyond them a failure makes no mark.
  std::array<std::uint32_t, 16> marked_{};
  std::size_t count_ = 0;
  std::size_t made_ = 0;
};

}  // namespace recorder
