#pragma once

// A recording of a session with the driver, as replay needs it: every call in the order it was
// made, each card's waits apart, and each card's events on its own timeline, of the whole
// recording or of its first part, with the reading of the rest to go on from. Times are
// microseconds from the recording's start.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "driver/Operations.h"
#include "sim/files/RecordingReader.h"
#include "sim/files/RecordingRest.h"

namespace cardsim::replay {

// What QueryCardInfo gave: the outputs as returned, and the name bytes it wrote.
struct QueryAnswer {
  std::uint32_t deviceId = 0;
  std::uint32_t base = 0;
  std::uint32_t nameSize = 0;
  std::vector<std::uint8_t> name;
};

// Where an operation stands in driver::kOperations: the replay's key for it, so a call is named
// by its operation's type, never by a string.
template <class Operation>
inline constexpr std::size_t kIndexOf = Operation::kIndex;

// A call as it was recorded: what it was made on, when, and what it answered.
struct Call {
  std::size_t operation = 0;  // its index in driver::kOperations
  std::int64_t on = -1;       // its card, or its port; -1 for the operations with neither
  std::uint32_t thread = 0;   // the calling thread's ID
  std::uint32_t line = 0;
  std::int64_t callUs = 0;
  std::int64_t returnUs = 0;
  double result = 0;                // every operation's result fits a double exactly
  std::uint32_t lastError = 0;      // a failed wait's
  std::uint32_t groups = 0;         // COSWaitForIRQ only
  std::uint32_t written = 0;        // OutPortB only: the byte it wrote
  std::vector<std::uint8_t> bytes;  // a successful COSWaitForIRQ's data
  QueryAnswer query;                // QueryCardInfo only

  std::string_view Name() const { return driver::kOperations[operation].name; }
  bool IsWait() const { return driver::kOperations[operation].call == driver::Call::Waits; }
};

// What a card did at a moment, for clock timing: the return of a successful wait (an interrupt;
// a change-of-state wait's with its bytes) or of a wait that failed with a driver error.
struct Event {
  enum class Kind { Interrupt, Inputs, Failure };
  Kind kind = Kind::Interrupt;
  std::int64_t atUs = 0;
  std::vector<std::uint8_t> inputs;  // Inputs
  std::uint32_t error = 0;           // Failure
  std::uint32_t line = 0;
};

struct RecordedCard {
  std::vector<Call> waits;    // in the order they were made
  std::vector<Event> events;  // in time order
};

struct Recording {
  RecordingHeader header;             // the machine it was made on, and its wall-clock start
  std::vector<Call> calls;            // every call but the waits, in the order they were made
  std::vector<RecordedCard> cards;    // one per card GetNumCards first answered
  bool portDriverMissing = false;     // a port read answered 0xAA55
  std::int64_t lengthUs = 0;          // the last return in the recording
  std::vector<std::string> warnings;  // the reader's, such as a last line cut short
  std::vector<PlacedNote> notes;      // the recorder's own words
  // The reading of what follows the part above; none when that is the whole recording. Whoever
  // reads on (the one replay, or cardctl's check) owns the reading from then on.
  std::shared_ptr<RecordingRest> rest;
};

// How much of a recording to read at once: all of it, or a first part as long as its reader
// has room for, so that a replay starts at once and reads the rest as it goes.
enum class Reading { Whole, FirstPart };
inline constexpr std::size_t kFirstPartCalls = std::size_t{1} << 16;

// What reading gave: the recording, or the one line "name:LINE: problem" that says why not.
struct LoadedRecording {
  Recording recording;
  std::string error;
};

// Whether an operation is one of the panel's discovery: GetNumCards, QueryCardInfo, WDGInit and
// the port probe's InPortB.
bool IsDiscovery(const driver::Description& operation);

// Whether a file whose first line this is holds a recording rather than a scenario: a JSON
// object, which no line of TOML starts with.
bool IsRecordingLine(std::string_view firstLine);

// The call a recorded event is, read from line `line`.
Call CallOf(const recording::Event& event, std::uint32_t line);

LoadedRecording ParseRecording(std::string_view text, std::string_view sourceName);
LoadedRecording ReadRecordingFile(const std::string& path, const ReadSoFar& readSoFar = {});
// The same of a file opened as `path`, from where its reading is; the file is the recording's
// from then on.
LoadedRecording ReadRecordingFile(files::InputFile file, const std::string& path,
                                  const ReadSoFar& readSoFar = {},
                                  Reading reading = Reading::Whole);

}  // namespace cardsim::replay
