#pragma once

// What a recording holds, for a person: the machine it was made on, per card its kind, its calls
// per operation, the interrupts and change-of-state bytes its waits received and the errors its
// failed waits left; the session's span; the recorder's notes. Read a piece at a time, so any
// length will do.

#include <cstddef>
#include <string>
#include <vector>

#include "sim/files/RecordingReader.h"

namespace cardsim::replay {

struct RecordingSummary {
  std::vector<std::string> lines;
  std::string error;  // the reader's one-line problem, with no lines
};

RecordingSummary SummarizeRecordingFile(const std::string& path);

// The recorder's first notes, a line each: "PATH:LINE: note at 12.345 s: TEXT"; then, of a
// recording with more, a line that counts the rest, so that a check stays quick whatever the
// recording holds.
inline constexpr std::size_t kNotesListed = 20;
std::vector<std::string> NoteLines(const std::string& path, const std::vector<PlacedNote>& notes);

// Microseconds as seconds for a person: "12.345 s".
std::string Seconds(std::int64_t us);

}  // namespace cardsim::replay
