// Every event the recorder's writer can write, the bank's reader reads back equal: every
// operation, every kind of failed wait, values at their edges, the longest name, the doubles JSON
// has no number for, and the outputs of null pointers.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "recording/Format.h"
#include "sim/files/RecordingReader.h"
#include "tests/support/WrittenLines.h"

namespace {

using driver::Role;
using recording::Event;

constexpr std::int64_t kWordMax = 0xFFFFFFFF;

bool SameReal(double a, double b) {
  return (std::isnan(a) && std::isnan(b)) ||
         std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// What a line holds of an event: the inputs its operation passes in, the result it returns.
void ExpectSame(const Event& read, const Event& written) {
  ASSERT_EQ(read.operation->name, written.operation->name);
  const auto& parameters = written.operation->parameters;
  EXPECT_EQ(read.thread, written.thread);
  EXPECT_EQ(read.callUs, written.callUs);
  EXPECT_EQ(read.returnUs, written.returnUs);
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    SCOPED_TRACE(parameters[i].name);
    EXPECT_EQ(read.inputs[i].integer, written.inputs[i].integer);
    EXPECT_TRUE(SameReal(read.inputs[i].real, written.inputs[i].real))
        << read.inputs[i].real << " for " << written.inputs[i].real;
    EXPECT_EQ(read.outputs[i], written.outputs[i]);
  }
  EXPECT_EQ(read.result.integer, written.result.integer);
  EXPECT_TRUE(SameReal(read.result.real, written.result.real))
      << read.result.real << " for " << written.result.real;
  EXPECT_EQ(read.bytes, written.bytes);
  if (recording::KeepsLastError(*written.operation, written.result.integer)) {
    EXPECT_EQ(read.lastError, written.lastError);
  }
}

const driver::Description& Operation(std::string_view name) {
  for (const driver::Description& operation : driver::kOperations)
    if (operation.name == name) return operation;
  throw std::invalid_argument(std::string(name));
}

// An event of `operation` with every value at `integer` or `real` by its kind, the outputs
// written back and the buffer's bytes as long as the other values say.
Event EventOf(const driver::Description& operation, std::int64_t integer, double real,
              std::uint32_t lastError = 0) {
  Event event;
  event.operation = &operation;
  event.thread = 4242;
  event.callUs = 1000;
  event.returnUs = 2500;
  for (std::size_t i = 0; i < operation.parameters.size(); ++i) {
    switch (operation.parameters[i].role) {
      case Role::Real:
        event.inputs[i].real = real;
        break;
      case Role::Byte:
        event.inputs[i].integer = integer & 0xFF;
        break;
      case Role::Groups:
        event.inputs[i].integer = 2;
        break;
      case Role::SizeInOut:
        event.inputs[i].integer = 256;
        event.outputs[i] = 13;
        break;
      case Role::Out:
        event.outputs[i] = kWordMax;
        break;
      case Role::NameBytes:
      case Role::GroupBytes:
        break;
      default:
        event.inputs[i].integer = integer;
    }
  }
  if (operation.result == driver::ResultKind::Real) event.result.real = real;
  if (operation.result == driver::ResultKind::Integer) event.result.integer = lastError ? 0 : 1;
  event.lastError = lastError;
  const std::uint64_t length = recording::BufferLength(event);
  const bool hasBuffer = std::any_of(
      operation.parameters.begin(), operation.parameters.end(), [](const driver::Parameter& p) {
        return p.role == Role::NameBytes || p.role == Role::GroupBytes;
      });
  if (hasBuffer) {
    event.bytes.emplace();
    for (std::uint64_t i = 0; i < length; ++i) event.bytes->push_back(static_cast<char>(i * 7));
  }
  return event;
}

std::vector<Event> EveryEvent() {
  const double kReals[] = {2.08333,
                           -0.0,
                           0.1,
                           std::numeric_limits<double>::max(),
                           std::numeric_limits<double>::lowest(),
                           std::numeric_limits<double>::denorm_min(),
                           std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity()};
  std::vector<Event> events;
  for (const driver::Description& operation : driver::kOperations) {
    events.push_back(EventOf(operation, 0, 1.0));
    events.push_back(EventOf(operation, 255, 1.0));
    for (const double real : kReals)
      if (operation.result == driver::ResultKind::Real)
        events.push_back(EventOf(operation, 3, real));
    if (operation.call == driver::Call::Waits) {
      // Aborted, a second request, a driver's errors, and the widest.
      for (const std::uint32_t error : {995U, 1U, 31U, 87U, 0U, 0xFFFFFFFFU})
        events.push_back(EventOf(operation, 1, 0, error == 0 ? 0xFFFFFFFFU : error));
    }
  }
  // Cards and words at their edges; times at theirs.
  Event wide = EventOf(Operation("WDGHandleIRQ"), INT32_MIN, 0);
  wide.inputs[1].integer = kWordMax;
  wide.result.integer = kWordMax;
  wide.thread = 0xFFFFFFFF;
  wide.callUs = 0;
  wide.returnUs = std::numeric_limits<std::int64_t>::max();
  events.push_back(wide);
  events.push_back(EventOf(Operation("WDGReadStatus"), INT32_MAX, 0));
  Event port = EventOf(Operation("InPortB"), kWordMax, 0);
  port.result.integer = 0xAA55;
  events.push_back(port);

  // The longest name the format holds, every byte value in it.
  Event longest = EventOf(Operation("QueryCardInfo"), 0, 0);
  longest.inputs[3].integer = static_cast<std::int64_t>(recording::kLongestBuffer);
  longest.outputs[3] = static_cast<std::int64_t>(recording::kLongestBuffer);
  longest.bytes.emplace();
  for (std::uint64_t i = 0; i < recording::kLongestBuffer; ++i)
    longest.bytes->push_back(static_cast<char>(i));
  events.push_back(longest);
  // A name longer than its buffer: the buffer's bytes alone.
  Event cut = EventOf(Operation("QueryCardInfo"), 1, 0);
  cut.inputs[3].integer = 4;
  cut.outputs[3] = 8;
  cut.bytes = std::string("COS\0", 4);
  events.push_back(cut);
  // Null pointers: nothing written back, no name.
  Event nulls = EventOf(Operation("QueryCardInfo"), 2, 0);
  nulls.result.integer = 0;
  nulls.inputs[3].integer = 0;
  for (auto& output : nulls.outputs) output.reset();
  nulls.bytes.reset();
  events.push_back(nulls);
  // The most groups whose bytes the format holds.
  Event groups = EventOf(Operation("COSWaitForIRQ"), 1, 0);
  groups.inputs[1].integer = static_cast<std::int64_t>(recording::kLongestBuffer / 3);
  groups.bytes = std::string(recording::kLongestBuffer / 3 * 3, '\xFF');
  events.push_back(groups);
  return events;
}

TEST(FormatTest, EveryEventTheWriterWritesIsReadBackEqual) {
  const std::vector<Event> events = EveryEvent();
  std::string text = WrittenHeader("C:\\a\\TALWDM.dll", "C:\\a\\KEVRA32.dll");
  for (const Event& event : events) text += WrittenLine(event);
  std::vector<Event> read;
  const cardsim::replay::RecordingLines lines =
      cardsim::replay::ReadRecordingLines(text, "rec", [&](const Event& event, std::uint32_t line) {
        EXPECT_EQ(line, read.size() + 2);
        read.push_back(event);
        return std::string();
      });
  ASSERT_EQ(lines.error, "");
  EXPECT_TRUE(lines.warnings.empty());
  ASSERT_EQ(read.size(), events.size());
  // A read event points to its operation's description as a recorded one does.
  EXPECT_EQ(read.front().operation, &driver::kDescription<driver::operations::GetNumCards>);
  for (std::size_t i = 0; i < events.size(); ++i) {
    SCOPED_TRACE(std::string(events[i].operation->name) + " at line " + std::to_string(i + 2));
    ExpectSame(read[i], events[i]);
  }
}

TEST(FormatTest, TheHeaderAndTheNotesAreReadBackEqual) {
  const std::string path = "C:\\Program Files\\\xC3\xA9t\xC3\xA9 \"x\"\\TALWDM.dll";
  const recording::Note note{"a note with \"quotes\", a \\, a tab\t, \x01 and \xE2\x82\xAC", 77};
  std::string text = WrittenHeader(path, "K");
  text += WrittenNote(note);
  text += WrittenNote({"", 0});
  const cardsim::replay::RecordingLines lines = cardsim::replay::ReadRecordingLines(
      text, "rec", [](const Event&, std::uint32_t) { return std::string(); });
  ASSERT_EQ(lines.error, "");
  EXPECT_EQ(lines.header.started, "2026-12-21T04:10:00.123Z");
  EXPECT_EQ(lines.header.talwdm, path);
  EXPECT_EQ(lines.header.kevra32, "K");
  EXPECT_EQ(lines.header.clock, recording::header::kClockText);
  ASSERT_EQ(lines.notes.size(), 2U);
  EXPECT_EQ(lines.notes[0].note.text, note.text);
  EXPECT_EQ(lines.notes[0].note.atUs, 77);
  EXPECT_EQ(lines.notes[0].line, 2U);
  EXPECT_EQ(lines.notes[1].note.text, "");
}

}  // namespace
