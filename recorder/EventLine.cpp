#include "recorder/EventLine.h"

#include <nlohmann/json.hpp>

#include "recording/Format.h"

namespace recorder {

using namespace recording;  // NOLINT(google-build-using-namespace): the format's names

namespace {

using Line = nlohmann::ordered_json;
using driver::Role;

std::string Hex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const char byte : bytes) {
    const auto value = static_cast<unsigned char>(byte);
    text += kDigits[value >> 4];
    text += kDigits[value & 0xF];
  }
  return text;
}

// The line's text in a buffer of the thread's own, valid until its next line. The serializer and
// its text are made once a thread, and the event's object below is emptied for each line and
// keeps its room: the writer's allocations would otherwise compete with the callers' for the
// process's heap.
const std::string& Written(const Line& line) {
  thread_local std::string text;
  // Every text we write is ASCII or converted to UTF-8; a stray byte must still not throw.
  thread_local nlohmann::detail::serializer<Line> serializer(
      nlohmann::detail::output_adapter<char>(text), ' ', nlohmann::json::error_handler_t::replace);
  text.clear();
  serializer.dump(line, false, false, 0);
  text += '\n';
  return text;
}

// A double JSON has no number for (NaN, the infinities) is written as the format's word for it.
Line Real(double value) {
  if (const auto word = NonFiniteWord(value)) return std::string(*word);
  return value;
}

void AddInputs(Line& line, const recording::Event& event) {
  const auto& parameters = event.operation->parameters;
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    const std::string name(parameters[i].name);
    const driver::Value& value = event.inputs[i];
    switch (parameters[i].role) {
      case Role::Card:
      case Role::Number:
      case Role::Groups:
      case Role::Port:
      case Role::Byte:
        line[name] = value.integer;
        break;
      case Role::Real:
        line[name] = Real(value.real);
        break;
      case Role::SizeInOut:
        line[InputField(parameters[i])] = value.integer;
        break;
      case Role::Out:
      case Role::NameBytes:
      case Role::GroupBytes:
        break;
    }
  }
}

void AddOutputs(Line& line, const recording::Event& event) {
  const auto& parameters = event.operation->parameters;
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    const std::string name(parameters[i].name);
    switch (parameters[i].role) {
      case Role::Out:
      case Role::SizeInOut:
        if (event.outputs[i]) line[name] = *event.outputs[i];
        break;
      case Role::NameBytes:
      case Role::GroupBytes:
        if (event.bytes) line[name] = Hex(*event.bytes);
        break;
      default:
        break;
    }
  }
}

}  // namespace

const std::string& HeaderLine(const std::string& started, const std::string& talwdmPath,
                              const std::string& kevra32Path) {
  Line line;
  line[header::kFormat] = kFormatName;
  line[header::kVersion] = kFormatVersion;
  line[header::kStarted] = started;
  line[header::kClock] = header::kClockText;
  line[header::kTalwdm] = talwdmPath;
  line[header::kKevra32] = kevra32Path;
  return Written(line);
}

const std::string& EventLine(const recording::Event& event) {
  thread_local Line line = Line::object();
  line.clear();
  line[call::kOp] = std::string(event.operation->name);
  line[call::kThread] = event.thread;
  line[call::kCallUs] = event.callUs;
  line[call::kReturnUs] = event.returnUs;
  AddInputs(line, event);
  switch (event.operation->result) {
    case driver::ResultKind::Integer:
      line[call::kResult] = event.result.integer;
      break;
    case driver::ResultKind::Real:
      line[call::kResult] = Real(event.result.real);
      break;
    case driver::ResultKind::None:
      break;
  }
  AddOutputs(line, event);
  if (KeepsLastError(*event.operation, event.result.integer))
    line[call::kLastError] = event.lastError;
  return Written(line);
}

const std::string& NoteLine(const recording::Note& note) {
  Line line;
  line[note::kText] = note.text;
  line[note::kAtUs] = note.atUs;
  return Written(line);
}

}  // namespace recorder
