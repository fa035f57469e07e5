/*
 * Turns a captured call, a note or the session's header into one line of the recording, written
 * through a LineWriter into a span the caller owns; what Finish returns is handed back as the
 * line's length. The LineBound overloads tell a caller how large that span must be, and the
 * static_asserts hold the same bounds against the longest line the format allows. A buffer too
 * long for a line is dropped from the call's line, and LeftOut words the note that says so.
 */
#include "recorder/EventLine.h"

#include <iterator>
#include <string>

#include "recorder/LineWriter.h"
#include "recording/Format.h"

namespace recorder {

using namespace recording;  // NOLINT(google-build-using-namespace): the format's names

namespace {

using driver::Role;

// Every field but a text or the bytes takes less than this: name, quotes, colon, comma and
// the longest number.
constexpr std::size_t kFieldBound = 64;
// Four fields open a call's line (operation, thread, two times), a parameter gives at most two,
// and the result and the last error close it.
constexpr std::size_t kFieldsBound = 4 + 2 * driver::kMostParameters + 2;

// Inputs share the index of the operation's parameters, so fields come in parameter order. Roles
// that only carry data back are skipped here and left to AddOutputs.
void AddInputs(LineWriter& line, const recording::Event& event) {
  const auto& parameters = event.operation->parameters;
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    const driver::Value& value = event.inputs[i];
    switch (parameters[i].role) {
      case Role::Card:
      case Role::Number:
      case Role::Groups:
      case Role::Port:
      case Role::Byte:
        line.Integer(parameters[i].name, value.integer);
        break;
      case Role::Real:
        line.Real(parameters[i].name, value.real);
        break;
      // This parameter can appear twice on a line: the size passed in under InputField's name, and
      // the size handed back under its own name.
      case Role::SizeInOut:
        line.Integer(InputField(parameters[i]), value.integer);
        break;
      case Role::Out:
      case Role::NameBytes:
      case Role::GroupBytes:
        break;
    }
  }
}

void AddOutputs(LineWriter& line, const recording::Event& event) {
  const auto& parameters = event.operation->parameters;
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    switch (parameters[i].role) {
      case Role::Out:
      case Role::SizeInOut:
        // A null pointer left this output empty, so its field is missing rather than written as
        // zero.
        if (event.outputs[i]) line.Integer(parameters[i].name, *event.outputs[i]);
        break;
      case Role::NameBytes:
      case Role::GroupBytes:
        if (event.bytes && event.bytes->size() <= kLongestBuffer)
          line.Hex(parameters[i].name, *event.bytes);
        break;
      default:
        break;
    }
  }
}

}  // namespace

// Bytes are written as two hex digits each, so a buffer of 100 adds 200 to the fixed part.
std::size_t LineBound(const recording::Event& event) {
  return kFieldsBound * kFieldBound + (event.bytes ? 2 * event.bytes->size() : 0);
}

static_assert(std::uint64_t{kFieldsBound} * kFieldBound + 2 * kLongestBuffer +
                      LineWriter::kLongestText <=
                  kLongestLine,
              "a call's line, its name's text included, is one the bank reads");
static_assert(std::size(header::kFields) * (kFieldBound + LineWriter::kLongestText) <= kLongestLine,
              "so is the header, every field a text");

// The length told comes from BufferLength, since the captured bytes were cut at kLongestBuffer + 1
// and their size shows only that the limit was passed.
std::optional<std::string> LeftOut(const recording::Event& event) {
  if (!event.bytes || event.bytes->size() <= kLongestBuffer) return std::nullopt;
  for (const driver::Parameter& parameter : event.operation->parameters) {
    if (parameter.role == Role::NameBytes || parameter.role == Role::GroupBytes) {
      return "the " + std::string(event.operation->name) + " call's '" +
             std::string(parameter.name) + "' of " + std::to_string(BufferLength(event)) +
             " bytes is longer than a line holds (" + std::to_string(kLongestBuffer) +
             "): the line before leaves it out";
    }
  }
  return std::nullopt;
}

// Each byte of a text escapes to at most six.
std::size_t LineBound(std::string_view text) { return 4 * kFieldBound + 6 * text.size(); }

std::size_t HeaderLine(const std::string& started, const HeaderFields& fields,
                       std::span<char> line) {
  LineWriter writer(line);
  writer.Text(header::kFormat, kFormatName);
  writer.Integer(header::kVersion, kFormatVersion);
  writer.Text(header::kStarted, started);
  writer.Text(header::kClock, header::kClockText);
  for (const auto& [name, value] : fields) writer.Text(name, value);
  return writer.Finish();
}

std::size_t EventLine(const recording::Event& event, std::span<char> line) {
  LineWriter writer(line);
  // The operation must stay the first field: Ring's InDiscovery recognises a line by how it
  // starts.
  writer.Text(call::kOp, event.operation->name);
  writer.Integer(call::kThread, event.thread);
  writer.Integer(call::kCallUs, event.callUs);
  writer.Integer(call::kReturnUs, event.returnUs);
  AddInputs(writer, event);
  switch (event.operation->result) {
    case driver::ResultKind::Integer:
      writer.Integer(call::kResult, event.result.integer);
      break;
    case driver::ResultKind::Real:
      writer.Real(call::kResult, event.result.real);
      break;
    case driver::ResultKind::None:
      break;
  }
  AddOutputs(writer, event);
  // FailureMarks::Of applies the same test, so a call that earns a mark also shows its error here.
  if (KeepsLastError(*event.operation, event.result.integer)) {
    writer.Integer(call::kLastError, event.lastError);
  }
  return writer.Finish();
}

std::size_t NoteLine(std::string_view text, std::int64_t atUs, std::span<char> line) {
  LineWriter writer(line);
  // The text goes before the time for the same reason: Ring matches a note by its start.
  writer.Text(note::kText, text);
  writer.Integer(note::kAtUs, atUs);
  return writer.Finish();
}

}  // namespace recorder
