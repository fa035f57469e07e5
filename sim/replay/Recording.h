#pragma once

// A recording of a session with the driver, as replay needs it: the window's calls in the order
// they were made, and each card's events on its own timeline. Times are microseconds from the
// recording's start.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sim/replay/RecordingReader.h"

namespace cardsim::replay {

// What QueryCardInfo gave: the outputs as returned, and the name bytes it wrote.
struct QueryAnswer {
  std::uint32_t deviceId = 0;
  std::uint32_t base = 0;
  std::uint32_t nameSize = 0;
  std::vector<std::uint8_t> name;
};

// A call other than a wait or a port access, made on the window's thread.
struct Call {
  std::string op;
  std::int32_t card = -1;  // -1 for the operations without one
  std::uint32_t line = 0;
  std::int64_t callUs = 0;
  double result = 0;  // every operation's result fits a double exactly
  QueryAnswer query;  // QueryCardInfo only
};

// A wait as it was made on the card.
struct Wait {
  std::string op;            // WaitForIRQ or COSWaitForIRQ
  std::uint32_t groups = 0;  // COSWaitForIRQ only
  std::uint32_t line = 0;
  std::int64_t callUs = 0;
};

// What a card did at a moment: the return of a successful wait (an interrupt; a change-of-state
// wait's with its bytes) or of a wait that failed with a driver error.
struct Event {
  enum class Kind { Interrupt, Inputs, Failure };
  Kind kind = Kind::Interrupt;
  std::int64_t atUs = 0;
  std::vector<std::uint8_t> inputs;  // Inputs
  std::uint32_t error = 0;           // Failure
};

struct RecordedCard {
  std::vector<Wait> waits;    // in the order they were made
  std::vector<Event> events;  // in time order
};

struct Recording {
  std::string started;                // the header's wall-clock start, as written
  std::vector<Call> calls;            // in the order they were made
  std::vector<RecordedCard> cards;    // one per card GetNumCards first answered
  bool portDriverMissing = false;     // a port read answered 0xAA55
  std::int64_t lengthUs = 0;          // the last return in the recording
  std::vector<std::string> warnings;  // the reader's, such as a last line cut short
  std::vector<PlacedNote> notes;      // the recorder's own words
};

// What reading gave: the recording, or the one line "name:LINE: problem" that says why not.
struct LoadedRecording {
  Recording recording;
  std::string error;
};

// Whether a file whose first line this is holds a recording rather than a scenario: a JSON
// object, which no line of TOML starts with.
bool IsRecordingLine(std::string_view firstLine);

LoadedRecording ParseRecording(std::string_view text, std::string_view sourceName);
LoadedRecording ReadRecordingFile(const std::string& path);

}  // namespace cardsim::replay
