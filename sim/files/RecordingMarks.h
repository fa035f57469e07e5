#pragma once

// The recorder's marks (recording::note::kMark): the moments it marked in a recording, such as
// the first wait to fail with each error, which `cardctl summary` lists and `cardctl cut` cuts
// around.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/files/RecordingReader.h"

namespace cardsim::replay {

struct Mark {
  std::size_t number = 0;
  std::int64_t atUs = 0;
  std::uint32_t line = 0;
  std::string what;
};

// The marks among the notes, in the file's order.
std::vector<Mark> MarksOf(const std::vector<PlacedNote>& notes);

}  // namespace cardsim::replay
