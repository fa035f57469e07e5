// The recording as replay needs it, made from the calls the reader reads.

#include <algorithm>
#include <map>
#include <new>
#include <utility>

#include "driver/Errors.h"
#include "driver/KEVRA32.h"
#include "driver/Operations.h"
#include "recording/Format.h"
#include "sim/FileText.h"
#include "sim/replay/Recording.h"
#include "sim/replay/RecordingReader.h"

namespace cardsim::replay {

namespace {

// Bounds what a recording can make Finish allocate, since it makes one RecordedCard per card.
constexpr std::uint32_t kMostCards = 1024;

// The value of a parameter of the event's operation, by its name.
std::size_t IndexOf(const driver::Description& operation, std::string_view name) {
  const auto& parameters = operation.parameters;
  // A name the operation lacks gives the number of parameters, one past the last. Input and Output
  // index with the result unchecked, so they must be given names from the operation's own
  // description.
  return static_cast<std::size_t>(
      std::find_if(parameters.begin(), parameters.end(),
                   [&](const driver::Parameter& parameter) { return parameter.name == name; }) -
      parameters.begin());
}

std::int64_t Input(const recording::Event& event, std::string_view name) {
  return event.inputs[IndexOf(*event.operation, name)].integer;
}

// An output the event does not hold reads as 0.
std::uint32_t Output(const recording::Event& event, std::string_view name) {
  return static_cast<std::uint32_t>(event.outputs[IndexOf(*event.operation, name)].value_or(0));
}

double Result(const recording::Event& event) {
  return event.operation->result == driver::ResultKind::Real
             ? event.result.real
             : static_cast<double>(event.result.integer);
}

std::vector<std::uint8_t> Bytes(const recording::Event& event) {
  const std::string& bytes = event.bytes.value_or(std::string());
  return {bytes.begin(), bytes.end()};
}

template <class Operation>
bool Is(const Call& call) {
  return call.operation == kIndexOf<Operation>;
}

// What the call was made on: its card, its port, or nothing.
std::int64_t TargetOf(const recording::Event& event) {
  // The first parameter with either role decides; the -1 below matches the default of Call::on.
  for (std::size_t index = 0; index < event.operation->parameters.size(); ++index) {
    const driver::Role role = event.operation->parameters[index].role;
    if (role == driver::Role::Card || role == driver::Role::Port)
      return event.inputs[index].integer;
  }
  return -1;
}

// What the first lines say, up to the first call after the discovery.
class Head {
 public:
  std::string Add(const recording::Event& event, std::uint32_t line) {
    if (!IsDiscovery(*event.operation)) {
      done_ = true;
      return {};
    }
    if (done_) return {};
    const Call call = CallOf(event, line);
    if (Is<driver::operations::InPortB>(call))
      portDriverMissing_ = portDriverMissing_ || call.result == kPortDriverMissing;
    if (Is<driver::operations::GetNumCards>(call) && !cardCount_) {
      const auto count = static_cast<std::uint32_t>(call.result);
      if (count > kMostCards) {
        return "GetNumCards answers " + std::to_string(count) + "; the bank replays at most " +
               std::to_string(kMostCards) + " cards";
      }
      cardCount_ = count;
    }
    if (Is<driver::operations::QueryCardInfo>(call)) queries_.try_emplace(call.on, call);
    return {};
  }

  bool Done() const { return done_; }

  Recording Finish(const RecordingLines& lines) {
    Recording recording;
    recording.started = lines.header.started;
    recording.warnings = lines.warnings;
    recording.notes = lines.notes;
    recording.cardCount = cardCount_.value_or(0);
    recording.queries.resize(recording.cardCount);
    for (auto& [card, query] : queries_) {
      if (card >= 0 && static_cast<std::size_t>(card) < recording.queries.size())
        recording.queries[static_cast<std::size_t>(card)] = std::move(query);
    }
    recording.portDriverMissing = portDriverMissing_;
    return recording;
  }

 private:
  std::map<std::int64_t, Call> queries_;
  std::optional<std::uint32_t> cardCount_;
  bool portDriverMissing_ = false;
  bool done_ = false;
};

}  // namespace

bool IsDiscovery(const driver::Description& operation) {
  namespace operations = driver::operations;
  return operation.name == operations::GetNumCards::kName ||
         operation.name == operations::QueryCardInfo::kName ||
         operation.name == operations::WDGInit::kName ||
         operation.name == operations::InPortB::kName;
}

// `operation` must be set first, because IsWait and Is look the call up by it.
Call CallOf(const recording::Event& event, std::uint32_t line) {
  Call call;
  call.operation = OperationIndex(*event.operation);
  call.on = TargetOf(event);
  call.line = line;
  call.callUs = event.callUs;
  call.returnUs = event.returnUs;
  call.result = Result(event);
  // Only a wait that returned 0 keeps its error; in every other call lastError stays 0, whatever
  // the event holds.
  if (call.IsWait() && event.result.integer == 0) call.lastError = event.lastError;
  if (Is<driver::operations::COSWaitForIRQ>(call)) {
    call.groups = static_cast<std::uint32_t>(Input(event, "groups"));
    if (event.result.integer != 0) call.bytes = Bytes(event);
  }
  if (Is<driver::operations::QueryCardInfo>(call)) {
    call.query = {Output(event, "deviceId"), Output(event, "base"), Output(event, "nameSize"),
                  Bytes(event)};
  }
  return call;
}

std::optional<Event> EventOf(const Call& wait) {
  if (wait.result != 0) {
    const bool changeOfState = Is<driver::operations::COSWaitForIRQ>(wait);
    return Event{changeOfState ? Event::Kind::Inputs : Event::Kind::Interrupt, wait.returnUs,
                 wait.bytes, 0, wait.line};
  }
  if (wait.lastError == driver::kAborted || wait.lastError == driver::kAlreadyPending)
    return std::nullopt;
  return Event{Event::Kind::Failure, wait.returnUs, {}, wait.lastError, wait.line};
}

// Looks only at the first character that is not blank, so a broken object still counts as a
// recording and gets its error from the reader. An empty or blank line does not.
bool IsRecordingLine(std::string_view firstLine) {
  const std::size_t start = firstLine.find_first_not_of(" \t\r");
  return start != std::string_view::npos && firstLine[start] == '{';
}

LoadedRecording ReadRecording(std::unique_ptr<ByteSource> source, const std::string& sourceName) {
  try {
    auto stream = std::make_shared<RecordingStream>(std::move(source), sourceName);
    Head head;
    const auto take = [&](const recording::Event& event, std::uint32_t line) {
      return head.Add(event, line);
    };
    while (!head.Done() && stream->ReadPiece(take)) {
    }
    if (!stream->Lines().error.empty()) return {{}, stream->Lines().error};
    Recording recording = head.Finish(stream->Lines());
    recording.text = std::move(stream);
    return {std::move(recording), {}};
  } catch (const std::bad_alloc&) {
    return {{}, OutOfMemory(sourceName)};
  }
}

LoadedRecording ParseRecording(std::string_view text, std::string_view sourceName) {
  return ReadRecording(TextSource(std::string(text)), std::string(sourceName));
}

LoadedRecording ReadRecordingFile(const std::string& path) {
  OpenedFile opened = OpenRegularFile(path);
  if (!opened.file) return {{}, std::move(opened.problem)};
  return ReadRecording(FileSource(std::move(opened.file), opened.size), path);
}

RecordingTotals CountRecording(const Recording& recording, const ReadSoFar& readSoFar) {
  RecordingTotals totals;
  RecordingStream& stream = *recording.text;
  if (!stream.Rewind()) {
    totals.lines.error = stream.Source() + ": cannot be read again from its start";
    return totals;
  }
  stream.ReadAll(
      [&](const recording::Event& event, std::uint32_t) {
        totals.lengthUs = std::max(totals.lengthUs, event.returnUs);
        if (event.operation->call != driver::Call::Waits) {
          ++totals.calls;
        } else if (event.result.integer != 0 || (event.lastError != driver::kAborted &&
                                                 event.lastError != driver::kAlreadyPending)) {
          ++totals.events;  // as EventOf() tells one
        }
        return std::string();
      },
      readSoFar);
  totals.lines = stream.TakeLines();
  return totals;
}

}  // namespace cardsim::replay
