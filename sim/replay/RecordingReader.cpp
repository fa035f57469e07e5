// Recordings: JSON Lines, every line checked completely, so a mistake gives one clear line
// instead of a replay that quietly differs from what the file says.

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <utility>

#include "driver/Errors.h"
#include "driver/KEVRA32.h"
#include "driver/Operations.h"
#include "recording/Format.h"
#include "sim/FileText.h"
#include "sim/Words.h"
#include "sim/replay/Recording.h"

namespace cardsim::replay {

namespace {

using Json = nlohmann::json;

constexpr std::uint32_t kMostCards = 1024;

enum class Type { Card, Word, Byte, Number, Hex };

struct Field {
  std::string name;
  Type type;
};

struct Operation {
  std::string_view name;
  std::vector<Field> fields;  // besides op, thread, call_us and return_us
  bool isWait;                // adds lastError when its result is 0
};

// The fields of an operation's line, from the one description of the driver's operations: each
// parameter under its name (a size passed in and written back twice, the one passed in as
// NAMEIn), and the result.
Operation OperationOf(const driver::Description& description) {
  using driver::Role;
  Operation operation{description.name, {}, description.call == driver::Call::Waits};
  for (const driver::Parameter& parameter : description.parameters) {
    const std::string name(parameter.name);
    switch (parameter.role) {
      case Role::Card:
        operation.fields.push_back({name, Type::Card});
        break;
      case Role::Number:
      case Role::Groups:
      case Role::Port:
      case Role::Out:
        operation.fields.push_back({name, Type::Word});
        break;
      case Role::Real:
        operation.fields.push_back({name, Type::Number});
        break;
      case Role::Byte:
        operation.fields.push_back({name, Type::Byte});
        break;
      case Role::SizeInOut:
        operation.fields.push_back({recording::InputField(parameter), Type::Word});
        operation.fields.push_back({name, Type::Word});
        break;
      case Role::NameBytes:
      case Role::GroupBytes:
        operation.fields.push_back({name, Type::Hex});
        break;
    }
  }
  if (description.result != driver::ResultKind::None) {
    operation.fields.push_back(
        {std::string(recording::call::kResult),
         description.result == driver::ResultKind::Real ? Type::Number : Type::Word});
  }
  return operation;
}

const std::vector<Operation>& Operations() {
  static const std::vector<Operation> operations = [] {
    std::vector<Operation> made;
    for (const driver::Description& description : driver::kOperations)
      made.push_back(OperationOf(description));
    return made;
  }();
  return operations;
}

constexpr std::string_view kTimes[] = {recording::call::kThread, recording::call::kCallUs,
                                       recording::call::kReturnUs};

struct Problem {
  std::string text;
};

// Reads the fields of one line, or keeps the first problem found.
class LineFields {
 public:
  explicit LineFields(const Json& object) : object_(object) {}

  std::optional<Problem> problem;

  bool Has(std::string_view name) const { return object_.contains(name); }

  std::int64_t Integer(std::string_view name, std::int64_t min, std::int64_t max) {
    const Json* value = Find(name);
    if (value == nullptr) return 0;
    const bool fits = value->is_number_unsigned()
                          ? value->get<std::uint64_t>() <= static_cast<std::uint64_t>(max)
                          : value->is_number_integer() && value->get<std::int64_t>() >= min &&
                                value->get<std::int64_t>() <= max;
    if (!value->is_number_integer()) {
      Fail(Quoted(name) + " must be an integer");
    } else if (!fits) {
      Fail(Quoted(name) + " is outside " + std::to_string(min) + ".." + std::to_string(max));
    } else {
      return value->get<std::int64_t>();
    }
    return 0;
  }

  double Number(std::string_view name) {
    const Json* value = Find(name);
    if (value == nullptr) return 0;
    if (!value->is_number()) Fail(Quoted(name) + " must be a number");
    return value->is_number() ? value->get<double>() : 0;
  }

  std::string Text(std::string_view name) {
    const Json* value = Find(name);
    if (value == nullptr) return {};
    if (!value->is_string()) Fail(Quoted(name) + " must be a string");
    return value->is_string() ? value->get<std::string>() : std::string();
  }

  std::vector<std::uint8_t> Bytes(std::string_view name) {
    const std::string text = Text(name);
    std::vector<std::uint8_t> bytes;
    const auto digit = [](char c) { return c >= 'A' ? c - 'A' + 10 : c - '0'; };
    const bool hex = text.size() % 2 == 0 && std::all_of(text.begin(), text.end(), [](char c) {
                       return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
                     });
    if (!hex) {
      Fail(Quoted(name) + " must be pairs of upper-case hexadecimal digits");
      return bytes;
    }
    for (std::size_t i = 0; i < text.size(); i += 2)
      bytes.push_back(static_cast<std::uint8_t>(digit(text[i]) * 16 + digit(text[i + 1])));
    return bytes;
  }

  // Every field is one of `known`.
  void OnlyThese(std::span<const std::string_view> known) {
    for (const auto& [key, value] : object_.items()) {
      if (std::find(known.begin(), known.end(), key) == known.end()) {
        Fail("unknown field " + Quoted(key));
        return;
      }
    }
  }

  void Fail(std::string text) {
    if (!problem) problem = Problem{std::move(text)};
  }

 private:
  const Json* Find(std::string_view name) {
    if (problem) return nullptr;
    const auto found = object_.find(name);
    if (found == object_.end()) {
      Fail("the line needs " + Quoted(name));
      return nullptr;
    }
    return &*found;
  }

  const Json& object_;
};

std::int64_t Word(LineFields& fields, std::string_view name) {
  return fields.Integer(name, 0, 0xFFFFFFFF);
}

void ReadHeader(LineFields& fields, Recording& recording) {
  using namespace recording::header;  // NOLINT(google-build-using-namespace): the header's names
  constexpr std::string_view kKnown[] = {kFormat, kVersion, kStarted, kClock, kTalwdm, kKevra32};
  if (fields.Text(kFormat) != recording::kFormatName) {
    fields.Fail("the first line must name the format \"" + std::string(recording::kFormatName) +
                "\"");
    return;
  }
  if (fields.Integer(kVersion, 0, 0x7FFFFFFF) != recording::kFormatVersion && !fields.problem) {
    fields.Fail("version " + std::to_string(recording::kFormatVersion) +
                " is the one this bank reads");
  }
  recording.started = fields.Text(kStarted);
  for (const std::string_view name : {kClock, kTalwdm, kKevra32})
    if (fields.Has(name)) fields.Text(name);
  fields.OnlyThese(kKnown);
}

// One call's fields as read: its integers by name, its one number (a double result, or an
// integer one) and its bytes.
struct CallValues {
  std::uint32_t line = 0;
  std::int64_t callUs = 0;
  std::int64_t returnUs = 0;
  std::map<std::string, std::int64_t, std::less<>> integers;
  double result = 0;
  std::vector<std::uint8_t> bytes;
  std::optional<std::uint32_t> lastError;  // a failed wait's

  std::uint32_t Word(std::string_view name) const {
    return static_cast<std::uint32_t>(integers.find(name)->second);
  }
};

// Reads the fields of a call of `operation`; false with the problem kept in `fields`.
bool ReadCall(const Operation& operation, LineFields& fields, CallValues& values) {
  fields.Integer(recording::call::kThread, 0, 0xFFFFFFFF);
  values.callUs = fields.Integer(recording::call::kCallUs, 0, INT64_MAX);
  values.returnUs = fields.Integer(recording::call::kReturnUs, 0, INT64_MAX);
  if (!fields.problem && values.returnUs < values.callUs)
    fields.Fail("'return_us' comes before 'call_us'");

  std::vector<std::string_view> known(std::begin(kTimes), std::end(kTimes));
  known.emplace_back(recording::call::kOp);
  for (const Field& field : operation.fields) {
    known.push_back(field.name);
    std::int64_t& integer = values.integers[field.name];
    switch (field.type) {
      case Type::Card:
        integer = fields.Integer(field.name, INT32_MIN, INT32_MAX);
        break;
      case Type::Word:
        integer = Word(fields, field.name);
        break;
      case Type::Byte:
        integer = fields.Integer(field.name, 0, 0xFF);
        break;
      case Type::Number:
        values.result = fields.Number(field.name);
        break;
      case Type::Hex:
        values.bytes = fields.Bytes(field.name);
        break;
    }
    if (field.name == recording::call::kResult && field.type != Type::Number)
      values.result = static_cast<double>(integer);
  }
  if (operation.isWait && values.result == 0) {
    known.emplace_back(recording::call::kLastError);
    values.lastError = static_cast<std::uint32_t>(Word(fields, recording::call::kLastError));
  }
  fields.OnlyThese(known);
  return !fields.problem;
}

// Collects the lines into a recording.
class Builder {
 public:
  void Add(const Operation& operation, LineFields& fields, std::uint32_t line) {
    CallValues values;
    values.line = line;
    if (!ReadCall(operation, fields, values)) return;
    lengthUs_ = std::max(lengthUs_, values.returnUs);
    const std::string_view op = operation.name;
    if (op == "InPortB") {
      portDriverMissing_ =
          portDriverMissing_ || values.Word(recording::call::kResult) == kPortDriverMissing;
    } else if (op == "OutPortB") {
      // The bank keeps the ports itself.
    } else if (operation.isWait) {
      AddWait(op, values, fields);
    } else {
      AddCall(op, values, fields);
    }
  }

  Recording Finish(Recording recording) {
    const auto byCall = [](const auto& a, const auto& b) { return a.callUs < b.callUs; };
    std::stable_sort(calls_.begin(), calls_.end(), byCall);
    recording.calls = std::move(calls_);
    recording.cards.resize(cardCount_.value_or(0));
    for (auto& [index, card] : cards_) {
      if (index < 0 || static_cast<std::size_t>(index) >= recording.cards.size()) continue;
      std::stable_sort(card.waits.begin(), card.waits.end(), byCall);
      std::stable_sort(card.events.begin(), card.events.end(),
                       [](const Event& a, const Event& b) { return a.atUs < b.atUs; });
      recording.cards[static_cast<std::size_t>(index)] = std::move(card);
    }
    recording.portDriverMissing = portDriverMissing_;
    recording.lengthUs = lengthUs_;
    return recording;
  }

 private:
  void AddWait(std::string_view op, CallValues& values, LineFields& fields) {
    const bool changeOfState = op == "COSWaitForIRQ";
    const std::uint32_t groups = changeOfState ? values.Word("groups") : 0;
    if (changeOfState && values.bytes.size() != std::size_t{groups} * 3) {
      fields.Fail("'data' holds " + std::to_string(values.bytes.size()) + " bytes; 'groups' says " +
                  std::to_string(std::size_t{groups} * 3) + " (3 a group)");
      return;
    }
    RecordedCard& recorded = cards_[static_cast<std::int32_t>(values.integers.at("card"))];
    recorded.waits.push_back({std::string(op), groups, values.line, values.callUs});
    if (!values.lastError) {
      recorded.events.push_back({changeOfState ? Event::Kind::Inputs : Event::Kind::Interrupt,
                                 values.returnUs, std::move(values.bytes), 0});
    } else if (*values.lastError != driver::kAborted &&
               *values.lastError != driver::kAlreadyPending) {
      recorded.events.push_back({Event::Kind::Failure, values.returnUs, {}, *values.lastError});
    }
  }

  void AddCall(std::string_view op, CallValues& values, LineFields& fields) {
    const auto card = values.integers.find("card");
    Call call{std::string(op),
              card != values.integers.end() ? static_cast<std::int32_t>(card->second) : -1,
              values.line,
              values.callUs,
              values.result,
              {}};
    if (op == "QueryCardInfo") {
      const std::uint32_t written = std::min(values.Word("nameSizeIn"), values.Word("nameSize"));
      if (values.bytes.size() != written) {
        fields.Fail("'name' holds " + std::to_string(values.bytes.size()) +
                    " bytes; the smaller of 'nameSize' and 'nameSizeIn' is " +
                    std::to_string(written));
        return;
      }
      call.query = {values.Word("deviceId"), values.Word("base"), values.Word("nameSize"),
                    std::move(values.bytes)};
    }
    if (op == "GetNumCards" && !cardCount_) {
      if (values.result > kMostCards) {
        fields.Fail("GetNumCards answers " + std::to_string(values.Word(recording::call::kResult)) +
                    "; the bank replays at most " + std::to_string(kMostCards) + " cards");
        return;
      }
      cardCount_ = values.Word(recording::call::kResult);
    }
    calls_.push_back(std::move(call));
  }

  std::vector<Call> calls_;
  std::map<std::int32_t, RecordedCard> cards_;
  std::optional<std::uint32_t> cardCount_;
  bool portDriverMissing_ = false;
  std::int64_t lengthUs_ = 0;
};

// One line after the header: a call, or a note of the recorder's own.
void ReadLine(const Json& object, std::uint32_t line, Builder& builder, LineFields& fields) {
  if (object.contains(recording::note::kText)) {
    constexpr std::string_view kKnown[] = {recording::note::kText, recording::note::kAtUs};
    fields.Text(recording::note::kText);
    fields.Integer(recording::note::kAtUs, 0, INT64_MAX);
    fields.OnlyThese(kKnown);
    return;
  }
  const std::string op = fields.Text(recording::call::kOp);
  if (fields.problem) return;
  const auto operation = std::find_if(Operations().begin(), Operations().end(),
                                      [&](const Operation& known) { return known.name == op; });
  if (operation == Operations().end()) {
    fields.Fail("unknown operation " + Quoted(op));
    return;
  }
  builder.Add(*operation, fields, line);
}

}  // namespace

bool IsRecordingLine(std::string_view firstLine) {
  const std::size_t start = firstLine.find_first_not_of(" \t\r");
  return start != std::string_view::npos && firstLine[start] == '{';
}

LoadedRecording ParseRecording(std::string_view text, std::string_view sourceName) {
  const auto at = [&](std::uint32_t line, const std::string& problem) {
    return LoadedRecording{{},
                           std::string(sourceName) + ":" + std::to_string(line) + ": " + problem};
  };
  Recording recording;
  Builder builder;
  std::uint32_t line = 0;
  for (std::size_t start = 0; start < text.size() || line == 0;) {
    ++line;
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view content = text.substr(start, end - start);
    start = end + 1;
    if (content.find_first_not_of(" \t\r") == std::string_view::npos) {
      return at(line, line == 1 ? "the file is empty; a recording starts with its header"
                                : "an empty line");
    }
    const Json object = Json::parse(content, nullptr, false);
    if (object.is_discarded() || !object.is_object()) return at(line, "not a JSON object");
    LineFields fields(object);
    if (line == 1) {
      ReadHeader(fields, recording);
    } else {
      ReadLine(object, line, builder, fields);
    }
    if (fields.problem) return at(line, fields.problem->text);
  }
  return {builder.Finish(std::move(recording)), {}};
}

LoadedRecording ReadRecordingFile(const std::string& path) {
  FileText file = ReadFileText(path);
  if (!file.text) return LoadedRecording{{}, std::move(file.problem)};
  return ParseRecording(*file.text, path);
}

}  // namespace cardsim::replay
