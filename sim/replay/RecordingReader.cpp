#include "sim/replay/RecordingReader.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <utility>

#include "driver/Operations.h"
#include "recording/Format.h"
#include "sim/Words.h"

namespace cardsim::replay {

namespace {

using Json = nlohmann::json;

// A message without its place; LineReader::At puts the source and the line number before it.
struct Problem {
  std::string text;
};

// Reads the fields of one line, or keeps the first problem found.
class LineFields {
 public:
  explicit LineFields(const Json& object) : object_(object) {}

  // Once set, Find answers null, so later reads give zero or empty values and leave this text as
  // it is. A caller can therefore read many fields in a row and look here once at the end.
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

  // The range is checked here, so callers can cast the result to std::uint32_t without losing
  // bits.
  std::int64_t Word(std::string_view name) { return Integer(name, 0, 0xFFFFFFFF); }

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

  std::string Bytes(std::string_view name) {
    const std::string text = Text(name);
    std::string bytes;
    const auto digit = [](char c) { return c >= 'A' ? c - 'A' + 10 : c - '0'; };
    const bool hex = text.size() % 2 == 0 && std::all_of(text.begin(), text.end(), [](char c) {
                       return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
                     });
    if (!hex) {
      Fail(Quoted(name) + " must be pairs of upper-case hexadecimal digits");
      return bytes;
    }
    for (std::size_t i = 0; i < text.size(); i += 2)
      bytes.push_back(static_cast<char>(digit(text[i]) * 16 + digit(text[i + 1])));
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

  // Later problems are dropped, since they may only follow from the zeros that a failed read
  // returns.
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

void ReadHeader(LineFields& fields, RecordingHeader& header) {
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
  header.started = fields.Text(kStarted);
  if (fields.Has(kClock)) header.clock = fields.Text(kClock);
  if (fields.Has(kTalwdm)) header.talwdm = fields.Text(kTalwdm);
  if (fields.Has(kKevra32)) header.kevra32 = fields.Text(kKevra32);
  fields.OnlyThese(kKnown);
}

// The bytes a call's buffer holds, by its other fields: a name's the smaller of the size passed
// in and the length written back, a change-of-state wait's 3 a group.
void CheckBytes(const driver::Description& operation, const recording::Event& event,
                LineFields& fields) {
  using driver::Role;
  const auto& parameters = operation.parameters;
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    const std::string name(parameters[i].name);
    if (parameters[i].role == Role::SizeInOut) {
      const auto written =
          static_cast<std::size_t>(std::min(event.inputs[i].integer, event.outputs[i].value_or(0)));
      if (event.bytes->size() != written) {
        fields.Fail(Quoted("name") + " holds " + std::to_string(event.bytes->size()) +
                    " bytes; the smaller of " + Quoted(name) + " and " +
                    Quoted(recording::InputField(parameters[i])) + " is " +
                    std::to_string(written));
      }
    } else if (parameters[i].role == Role::Groups) {
      const auto groups = static_cast<std::size_t>(event.inputs[i].integer);
      if (event.bytes->size() != groups * 3) {
        fields.Fail(Quoted("data") + " holds " + std::to_string(event.bytes->size()) + " bytes; " +
                    Quoted(name) + " says " + std::to_string(groups * 3) + " (3 a group)");
      }
    }
  }
}

// Reads the fields of a call of `operation` into `event`; the problem is kept in `fields`.
void ReadCall(const driver::Description& operation, LineFields& fields, recording::Event& event) {
  using driver::Role;
  event.operation = &operation;
  event.thread = static_cast<std::uint32_t>(fields.Word(recording::call::kThread));
  event.callUs = fields.Integer(recording::call::kCallUs, 0, INT64_MAX);
  event.returnUs = fields.Integer(recording::call::kReturnUs, 0, INT64_MAX);
  if (!fields.problem && event.returnUs < event.callUs)
    fields.Fail("'return_us' comes before 'call_us'");

  std::vector<std::string_view> known = {recording::call::kOp, recording::call::kThread,
                                         recording::call::kCallUs, recording::call::kReturnUs};
  std::vector<std::string> inputFields;
  inputFields.reserve(operation.parameters.size());
  const auto& parameters = operation.parameters;
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    const std::string_view name = parameters[i].name;
    switch (parameters[i].role) {
      case Role::Card:
        event.inputs[i].integer = fields.Integer(name, INT32_MIN, INT32_MAX);
        break;
      case Role::Number:
      case Role::Groups:
      case Role::Port:
        event.inputs[i].integer = fields.Word(name);
        break;
      case Role::Byte:
        event.inputs[i].integer = fields.Integer(name, 0, 0xFF);
        break;
      case Role::Real:
        event.inputs[i].real = fields.Number(name);
        break;
      case Role::SizeInOut:
        inputFields.push_back(recording::InputField(parameters[i]));
        known.emplace_back(inputFields.back());
        event.inputs[i].integer = fields.Word(inputFields.back());
        break;
      case Role::Out:
      case Role::NameBytes:
      case Role::GroupBytes:
        break;
    }
    if (recording::PassesIn(parameters[i].role)) known.push_back(name);
  }
  switch (operation.result) {
    case driver::ResultKind::Integer:
      event.result.integer = fields.Word(recording::call::kResult);
      known.emplace_back(recording::call::kResult);
      break;
    case driver::ResultKind::Real:
      event.result.real = fields.Number(recording::call::kResult);
      known.emplace_back(recording::call::kResult);
      break;
    case driver::ResultKind::None:
      break;
  }
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    const std::string_view name = parameters[i].name;
    switch (parameters[i].role) {
      case Role::Out:
      case Role::SizeInOut:
        event.outputs[i] = fields.Word(name);
        known.push_back(name);
        break;
      case Role::NameBytes:
      case Role::GroupBytes:
        event.bytes = fields.Bytes(name);
        known.push_back(name);
        break;
      default:
        break;
    }
  }
  if (!fields.problem && event.bytes) CheckBytes(operation, event, fields);
  if (recording::KeepsLastError(operation, event.result.integer)) {
    known.emplace_back(recording::call::kLastError);
    event.lastError = static_cast<std::uint32_t>(fields.Word(recording::call::kLastError));
  }
  fields.OnlyThese(known);
}

// One line after the header: a call, or a note of the recorder's own.
void ReadLine(const Json& object, std::uint32_t line, LineFields& fields, const CallTaker& take,
              RecordingLines& lines) {
  if (object.contains(recording::note::kText)) {
    constexpr std::string_view kKnown[] = {recording::note::kText, recording::note::kAtUs};
    PlacedNote placed{
        {fields.Text(recording::note::kText), fields.Integer(recording::note::kAtUs, 0, INT64_MAX)},
        line};
    fields.OnlyThese(kKnown);
    if (!fields.problem) lines.notes.push_back(std::move(placed));
    return;
  }
  const std::string op = fields.Text(recording::call::kOp);
  if (fields.problem) return;
  const auto operation =
      std::find_if(std::begin(driver::kOperations), std::end(driver::kOperations),
                   [&](const driver::Description& known) { return known.name == op; });
  if (operation == std::end(driver::kOperations)) {
    fields.Fail("unknown operation " + Quoted(op));
    return;
  }
  recording::Event event;
  ReadCall(*operation, fields, event);
  if (fields.problem) return;
  std::string problem = take(event, line);
  if (!problem.empty()) fields.Fail(std::move(problem));
}

}  // namespace

RecordingLines ReadRecordingLines(std::string_view text, std::string_view source,
                                  const CallTaker& take) {
  RecordingLines lines;
  const auto fail = [&](std::uint32_t line, const std::string& problem) {
    lines.error = std::string(source) + ":" + std::to_string(line) + ": " + problem;
    return std::move(lines);
  };
  std::uint32_t line = 0;
  for (std::size_t start = 0; start < text.size() || line == 0;) {
    ++line;
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view content = text.substr(start, end - start);
    start = end + 1;
    if (content.find_first_not_of(" \t\r") == std::string_view::npos) {
      return fail(line, line == 1 ? "the file is empty; a recording starts with its header"
                                  : "an empty line");
    }
    const Json object = Json::parse(content, nullptr, false);
    if (object.is_discarded() || !object.is_object()) return fail(line, "not a JSON object");
    LineFields fields(object);
    if (line == 1) {
      ReadHeader(fields, lines.header);
    } else {
      ReadLine(object, line, fields, take, lines);
    }
    if (fields.problem) return fail(line, fields.problem->text);
  }
  return lines;
}

}  // namespace cardsim::replay
