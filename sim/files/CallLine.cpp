#include "sim/files/CallLine.h"

#include <span>
#include <string>

#include "recording/Format.h"
#include "sim/files/CallLayouts.h"
#include "sim/files/Words.h"

namespace cardsim::replay {

namespace {

// A buffer holds as many bytes as its call's other fields say, and no more than the format's
// bound.
void CheckBytes(const driver::Description& operation, const recording::Event& event,
                LineFields& fields) {
  using driver::Role;
  const std::uint64_t length = recording::BufferLength(event);
  const std::size_t held = event.bytes->size();
  if (held == length && held <= recording::kLongestBuffer) return;
  std::string buffer;
  std::string says;
  for (const driver::Parameter& parameter : operation.parameters) {
    if (parameter.role == Role::NameBytes || parameter.role == Role::GroupBytes)
      buffer = Quoted(parameter.name);
    if (parameter.role == Role::SizeInOut) {
      says = "the smaller of " + Quoted(parameter.name) + " and " +
             Quoted(recording::InputField(parameter)) + " is " + std::to_string(length);
    }
    if (parameter.role == Role::Groups)
      says = Quoted(parameter.name) + " says " + std::to_string(length) + " (3 a group)";
  }
  if (held > recording::kLongestBuffer) {
    fields.Fail(buffer + " holds more than " + std::to_string(recording::kLongestBuffer) +
                " bytes");
  } else {
    fields.Fail(buffer + " holds " + std::to_string(held) + " bytes; " + says);
  }
}

// Reads the fields of a call of `operation` into `event`.
void ReadCall(const driver::Description& operation, const Layout& layout, LineFields& fields,
              recording::Event& event) {
  using driver::Role;
  event = recording::Event{};
  event.operation = &operation;
  event.thread = static_cast<std::uint32_t>(fields.Word(recording::call::kThread));
  event.callUs = fields.Integer(recording::call::kCallUs, 0, INT64_MAX);
  event.returnUs = fields.Integer(recording::call::kReturnUs, 0, INT64_MAX);
  if (!fields.Problem() && event.returnUs < event.callUs)
    fields.Fail("'return_us' comes before 'call_us'");

  const auto& parameters = operation.parameters;
  std::size_t inputField = layout.firstInput;
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    if (!recording::PassesIn(parameters[i].role)) continue;
    const std::string_view name = layout.known[inputField++];
    switch (parameters[i].role) {
      case Role::Card:
        event.inputs[i].integer = fields.Integer(name, INT32_MIN, INT32_MAX);
        break;
      case Role::Byte:
        event.inputs[i].integer = fields.Integer(name, 0, 0xFF);
        break;
      case Role::Real:
        event.inputs[i].real = fields.Number(name);
        break;
      default:
        event.inputs[i].integer = fields.Word(name);
        break;
    }
  }
  switch (operation.result) {
    case driver::ResultKind::Integer:
      event.result.integer = fields.Word(recording::call::kResult);
      break;
    case driver::ResultKind::Real:
      event.result.real = fields.Number(recording::call::kResult);
      break;
    case driver::ResultKind::None:
      break;
  }
  // What the call wrote back; none where the caller passed a null pointer.
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    const Role role = parameters[i].role;
    const std::string_view name = parameters[i].name;
    if (!recording::WritesBack(role) || !fields.Has(name)) continue;
    if (role == Role::NameBytes || role == Role::GroupBytes) {
      event.bytes = fields.Bytes(name);
    } else {
      event.outputs[i] = fields.Word(name);
    }
  }
  if (!fields.Problem() && event.bytes) CheckBytes(operation, event, fields);
  // A wait's layout ends in the last error, which only a failed one holds.
  std::span<const std::string_view> known = layout.known;
  if (recording::KeepsLastError(operation, event.result.integer)) {
    event.lastError = static_cast<std::uint32_t>(fields.Word(recording::call::kLastError));
  } else if (operation.call == driver::Call::Waits) {
    known = known.first(known.size() - 1);
  }
  fields.OnlyThese(known);
}

}  // namespace

LineHolds ReadBodyLine(const FlatObject& object, LineFields& fields, recording::Event& event,
                       recording::Note& note) {
  if (object.Find(recording::note::kText) != nullptr) {
    constexpr std::string_view kKnown[] = {recording::note::kText, recording::note::kAtUs};
    note.text = fields.Text(recording::note::kText);
    note.atUs = fields.Integer(recording::note::kAtUs, 0, INT64_MAX);
    fields.OnlyThese(kKnown);
    return LineHolds::Note;
  }
  const std::string_view op = fields.View(recording::call::kOp);
  if (fields.Problem()) return LineHolds::Call;
  const LineKind kind = KindOfOperation(op);
  if (kind.operation == nullptr) {
    fields.Fail("unknown operation " + Quoted(op));
    return LineHolds::Call;
  }
  ReadCall(*kind.operation, *kind.layout, fields, event);
  return LineHolds::Call;
}

}  // namespace cardsim::replay
