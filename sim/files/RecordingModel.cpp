// The recording as replay needs it, made from the calls the reader reads.

#include "sim/files/RecordingModel.h"

#include <algorithm>
#include <map>
#include <new>
#include <optional>
#include <utility>

#include "driver/Errors.h"
#include "driver/KEVRA32.h"
#include "driver/Operations.h"
#include "recording/Format.h"
#include "sim/files/FileText.h"
#include "sim/files/RecordingReader.h"

namespace cardsim::replay {

namespace {

// Finish() makes one RecordedCard for each card the answer claims, so this also bounds that
// allocation.
constexpr std::uint32_t kMostCards = 1024;

// The value of a parameter of the event's operation, by its name.
// A parameter's value in and its value written back, by its place (driver::ParameterIndex).
std::int64_t Input(const recording::Event& event, std::size_t parameter) {
  return event.inputs[parameter].integer;
}

// An output the event does not hold reads as 0.
std::uint32_t Output(const recording::Event& event, std::size_t parameter) {
  return static_cast<std::uint32_t>(event.outputs[parameter].value_or(0));
}

double Result(const recording::Event& event) {
  return event.operation->result == driver::ResultKind::Real
             ? event.result.real
             : static_cast<double>(event.result.integer);
}

// value_or() returns a copy, which the reference keeps alive until the function ends. An event
// without bytes gives an empty vector.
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
  // The first parameter with either role decides; later ones are not looked at.
  for (std::size_t index = 0; index < event.operation->parameters.size(); ++index) {
    const driver::Role role = event.operation->parameters[index].role;
    if (role == driver::Role::Card || role == driver::Role::Port)
      return event.inputs[index].integer;
  }
  return -1;
}

}  // namespace

Call CallOf(const recording::Event& event, std::uint32_t line) {
  Call call;
  call.operation = driver::IndexOf(*event.operation);
  call.on = TargetOf(event);
  call.thread = event.thread;
  call.line = line;
  call.callUs = event.callUs;
  call.returnUs = event.returnUs;
  call.result = Result(event);
  // Only a wait that returned 0 has failed; for other calls `lastError` stays 0, whatever the
  // event holds.
  if (call.IsWait() && event.result.integer == 0) call.lastError = event.lastError;
  using driver::ParameterIndex;
  using driver::operations::COSWaitForIRQ;
  using driver::operations::OutPortB;
  using driver::operations::QueryCardInfo;
  if (Is<COSWaitForIRQ>(call)) {
    call.groups = static_cast<std::uint32_t>(Input(event, ParameterIndex<COSWaitForIRQ>("groups")));
    if (event.result.integer != 0) call.bytes = Bytes(event);
  }
  if (Is<OutPortB>(call))
    call.written = static_cast<std::uint32_t>(Input(event, ParameterIndex<OutPortB>("value")));
  if (Is<QueryCardInfo>(call)) {
    call.query = {Output(event, ParameterIndex<QueryCardInfo>("deviceId")),
                  Output(event, ParameterIndex<QueryCardInfo>("base")),
                  Output(event, ParameterIndex<QueryCardInfo>("nameSize")), Bytes(event)};
  }
  return call;
}

namespace {

// Collects the calls into a recording.
class Builder {
 public:
  // Returns an empty string to go on, or the reason to refuse the call, which the reader turns
  // into the error of its line. Waits go to their card, other calls to the common list.
  std::string Add(Call call) {
    ++count_;
    lengthUs_ = std::max(lengthUs_, call.returnUs);
    if (call.IsWait()) {
      AddWait(std::move(call));
      return {};
    }
    // One such answer sets the flag for the whole recording; later successful reads do not clear
    // it.
    if (Is<driver::operations::InPortB>(call)) {
      portDriverMissing_ = portDriverMissing_ || call.result == kPortDriverMissing;
    }
    // Only the first answer sets the number of cards. A later, different one is kept as a call but
    // neither changes the number nor is held against the limit.
    if (Is<driver::operations::GetNumCards>(call) && !cardCount_) {
      const auto count = static_cast<std::uint32_t>(call.result);
      if (count > kMostCards) {
        return "GetNumCards answers " + std::to_string(count) + "; the bank replays at most " +
               std::to_string(kMostCards) + " cards";
      }
      cardCount_ = count;
    }
    calls_.push_back(std::move(call));
    return {};
  }

  std::size_t Count() const { return count_; }

  // Fills in a recording that already has its header, warnings and notes. It moves the collected
  // calls out, so it is called once, after the last Add().
  Recording Finish(Recording recording) {
    const auto byCall = [](const auto& a, const auto& b) { return a.callUs < b.callUs; };
    // Lines come in the order the calls returned, which is mostly the order they were made.
    const auto inOrder = [](auto& items, const auto& before) {
      // A call made at 100 that returns at 900 is read after one made at 500 that returns at 510,
      // and sorting by call time puts it first again. The stable sort keeps the file's order among
      // equal times.
      if (!std::is_sorted(items.begin(), items.end(), before))
        std::stable_sort(items.begin(), items.end(), before);
    };
    inOrder(calls_, byCall);
    recording.calls = std::move(calls_);
    recording.cards.resize(cardCount_.value_or(0));
    for (auto& [index, card] : cards_) {
      // Waits on a card outside the answered number are dropped here. Without any GetNumCards that
      // number is 0, so no card is kept.
      if (index < 0 || static_cast<std::size_t>(index) >= recording.cards.size()) continue;
      inOrder(card.waits, byCall);
      // Events go by the time the wait returned, while the waits themselves go by the time they
      // were made.
      inOrder(card.events, [](const Event& a, const Event& b) { return a.atUs < b.atUs; });
      recording.cards[static_cast<std::size_t>(index)] = std::move(card);
    }
    recording.portDriverMissing = portDriverMissing_;
    recording.lengthUs = lengthUs_;
    return recording;
  }

 private:
  // Every wait is kept, and most also give an event at the moment they returned. A failure with
  // kAborted or kAlreadyPending gives none, as it tells nothing the card did.
  void AddWait(Call wait) {
    RecordedCard& recorded = cards_[static_cast<std::int32_t>(wait.on)];
    if (wait.result != 0) {
      const bool changeOfState = Is<driver::operations::COSWaitForIRQ>(wait);
      // The bytes are copied, because the wait itself still needs them when it is moved into
      // `waits` below.
      recorded.events.push_back({changeOfState ? Event::Kind::Inputs : Event::Kind::Interrupt,
                                 wait.returnUs, wait.bytes, 0, wait.line});
    } else if (wait.lastError != driver::kAborted && wait.lastError != driver::kAlreadyPending) {
      recorded.events.push_back(
          {Event::Kind::Failure, wait.returnUs, {}, wait.lastError, wait.line});
    }
    recorded.waits.push_back(std::move(wait));
  }

  std::vector<Call> calls_;
  // Keyed by the number as recorded, negative or too high included, since the number of cards may
  // not be known yet; Finish() does the range check.
  std::map<std::int32_t, RecordedCard> cards_;
  // Empty until the first GetNumCards, which keeps "not asked yet" apart from an answer of 0.
  std::optional<std::uint32_t> cardCount_;
  bool portDriverMissing_ = false;
  std::int64_t lengthUs_ = 0;
  std::size_t count_ = 0;
};

}  // namespace

bool IsDiscovery(const driver::Description& operation) {
  namespace operations = driver::operations;
  return operation.name == operations::GetNumCards::kName ||
         operation.name == operations::QueryCardInfo::kName ||
         operation.name == operations::WDGInit::kName ||
         operation.name == operations::InPortB::kName;
}

bool IsRecordingLine(std::string_view firstLine) {
  // Blanks before the brace are allowed; an empty or blank line is no recording.
  const std::size_t start = firstLine.find_first_not_of(" \t\r");
  return start != std::string_view::npos && firstLine[start] == '{';
}

namespace {

LoadedRecording Loaded(std::unique_ptr<RecordingRest> rest, Reading reading,
                       const ReadSoFar& readSoFar) {
  Builder builder;
  const RecordingRest::CallSink take = [&](Call call) { return builder.Add(std::move(call)); };
  // Count() includes the waits. It is looked at only between two ReadOn() calls, so whatever one
  // of them delivers is taken whole, even past kFirstPartCalls.
  while ((reading == Reading::Whole || builder.Count() < kFirstPartCalls) && rest->ReadOn(take)) {
    if (readSoFar) readSoFar(rest->BytesRead(), rest->Size());
  }
  // Reports once more after the loop, so the callback hears the final state even when the first
  // ReadOn() returned false.
  if (readSoFar) readSoFar(rest->BytesRead(), rest->Size());
  const RecordingLines& lines = rest->Lines();
  // One bad line gives up the whole recording: the calls collected before it are not returned.
  if (!lines.error.empty()) return LoadedRecording{{}, lines.error};
  Recording recording;
  // Copied rather than moved, because `rest` may read on and still uses its lines.
  recording.header = lines.header;
  recording.warnings = lines.warnings;
  recording.notes = lines.notes;
  recording = builder.Finish(std::move(recording));
  // Handed on only while something is left to read; otherwise the reading, and the source it
  // holds, ends with this function.
  if (!rest->Ended()) recording.rest = std::move(rest);
  return {std::move(recording), {}};
}

}  // namespace

LoadedRecording ParseRecording(std::string_view text, std::string_view sourceName) {
  // The text lives no longer than this call: read whole.
  return Loaded(RecordingRest::OfText(text, std::string(sourceName)), Reading::Whole, {});
}

LoadedRecording ReadRecordingFile(const std::string& path, const ReadSoFar& readSoFar) {
  std::string problem;
  files::InputFile file = files::InputFile::Open(path, problem);
  if (!file.IsOpen()) return {{}, std::move(problem)};
  return ReadRecordingFile(std::move(file), path, readSoFar);
}

LoadedRecording ReadRecordingFile(files::InputFile file, const std::string& path,
                                  const ReadSoFar& readSoFar, Reading reading) {
  try {
    return Loaded(RecordingRest::OfFile(std::move(file), path), reading, readSoFar);
  } catch (const std::bad_alloc&) {
    // By now the unwinding has freed the partly built recording, which leaves room to make the
    // message.
    return {{}, OutOfMemory(path)};
  }
}

}  // namespace cardsim::replay
