#pragma once

// What a whole recording holds, counted: its first part as read, and the rest read through and
// counted without being held, so that a recording of any length is checked in bounded memory.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/files/RecordingModel.h"

namespace cardsim::replay {

struct RecordingTally {
  std::size_t cards = 0;
  std::size_t calls = 0;   // every call but the waits
  std::size_t events = 0;  // the cards' interrupts, inputs and failed waits
  std::int64_t lengthUs = 0;
  std::vector<std::string> warnings;
  std::vector<PlacedNote> notes;
  std::string error;  // "name:LINE: problem" of a line past the first part
};

// Reads the rest of `recording` through, which is then read, telling how far after each piece.
RecordingTally TallyRecording(const Recording& recording, const ReadSoFar& readSoFar = {});

}  // namespace cardsim::replay
