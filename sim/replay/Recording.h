#pragma once

// A recording of a session with the driver, as replay needs it: its calls as the replay keeps
// them, each card's events for clock timing, and what the recording's first lines say. Times
// are microseconds from the recording's start.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/Operations.h"
#include "sim/replay/RecordingReader.h"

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
constexpr std::size_t OperationIndex() {
  for (std::size_t index = 0; index < std::size(driver::kOperations); ++index) {
    if (driver::kOperations[index].name == Operation::kName) return index;
  }
  return std::size(driver::kOperations);
}

template <class Operation>
inline constexpr std::size_t kIndexOf = OperationIndex<Operation>();

// The same for an operation as code that does not know its type sees it.
constexpr std::size_t OperationIndex(const driver::Description& operation) {
  for (std::size_t index = 0; index < std::size(driver::kOperations); ++index) {
    if (driver::kOperations[index].name == operation.name) return index;
  }
  return std::size(driver::kOperations);
}

// A call as it was recorded: what it was made on, when, and what it answered.
struct Call {
  std::size_t operation = 0;  // its index in driver::kOperations
  std::int64_t on = -1;       // its card, or its port; -1 for the operations with neither
  std::uint32_t line = 0;
  std::int64_t callUs = 0;
  std::int64_t returnUs = 0;
  double result = 0;                // every operation's result fits a double exactly
  std::uint32_t lastError = 0;      // a failed wait's
  std::uint32_t groups = 0;         // COSWaitForIRQ only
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

// Whether an operation is one of the panel's discovery: GetNumCards, QueryCardInfo, WDGInit and
// the port probe's InPortB.
bool IsDiscovery(const driver::Description& operation);

// The call a recorded event is, as the replay keeps it.
Call CallOf(const recording::Event& event, std::uint32_t line);
// The event a recorded wait's return is for clock timing; none for a wait aborted or refused.
std::optional<Event> EventOf(const Call& wait);

// A recording as the bank starts a replay of it: what its first lines say (the discovery), and
// its text, which a replay reads from the start as it goes, so that only the part it stands at
// is held.
struct Recording {
  std::string started;                       // the header's wall-clock start, as written
  std::size_t cardCount = 0;                 // what GetNumCards first answered
  std::vector<std::optional<Call>> queries;  // per card, its first QueryCardInfo
  bool portDriverMissing = false;            // a port read of the discovery answered 0xAA55
  std::vector<std::string> warnings;         // the reader's, such as a last line cut short
  std::vector<PlacedNote> notes;             // the recorder's own words among the first lines
  std::shared_ptr<RecordingStream> text;     // one replay at a time reads it
};

// What reading gave: the recording, or the one line "name:LINE: problem" that says why not.
struct LoadedRecording {
  Recording recording;
  std::string error;
};

// What a whole recording holds, read through to its end.
struct RecordingTotals {
  std::size_t calls = 0;      // every call but the waits
  std::size_t events = 0;     // every wait's return that is an event
  std::int64_t lengthUs = 0;  // the last return in the recording
  RecordingLines lines;       // the header, the notes and warnings, the problem
};

// Whether a file whose first line this is holds a recording rather than a scenario: a JSON
// object, which no line of TOML starts with.
bool IsRecordingLine(std::string_view firstLine);

LoadedRecording ParseRecording(std::string_view text, std::string_view sourceName);
// From its source, which it keeps to be replayed from.
LoadedRecording ReadRecording(std::unique_ptr<ByteSource> source, const std::string& sourceName);
LoadedRecording ReadRecordingFile(const std::string& path);
// Reads the recording through from its start; the replay reading it must be gone.
RecordingTotals CountRecording(const Recording& recording, const ReadSoFar& readSoFar = {});

}  // namespace cardsim::replay
