#pragma once

// The recording's format, once for its writer (the recorder) and its reader (the bank): JSON,
// one object a line, each ending in '\n' (docs/recording.md). The first line is the header;
// each line after it is a call of an operation or a note of the recorder's own. A call's line
// holds its times, each parameter's value under the parameter's name, the result, and, for a
// wait that failed, the last error. Every value is a number or a string: a line nests nothing.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "driver/Operations.h"
#include "recording/Event.h"

namespace recording {

inline constexpr std::string_view kFormatName = "irqpanel-recording";
inline constexpr std::int64_t kFormatVersion = 1;

// A line's bound, its '\n' not counted (the bank's bound of any line of a file it reads): room
// for a buffer of the longest kind below in hex beside the line's other fields.
inline constexpr std::size_t kLongestLine = 65536;
// The longest note that ends a recording, its '\n' counted.
inline constexpr std::size_t kLongestEndNote = 1024;
// The room a recording keeps before its limit: the line that crosses where it stops, whole, and
// the note that ends it.
inline constexpr std::uint64_t kEndingRoom = kLongestLine + 1 + kLongestEndNote;
static_assert(kEndingRoom < std::uint64_t{1} << 20, "the smallest limit is 1 MB");
// Where a recording limited to `limit` bytes stops: a line that begins before it is written
// whole, none that begins at it or after, then the note, so that the file never passes its limit
// and ends in whole lines.
constexpr std::uint64_t StopBefore(std::uint64_t limit) { return limit - kEndingRoom; }
// The most bytes a name or a change-of-state wait's data holds.
inline constexpr std::uint64_t kLongestBuffer = 16384;

// The header's fields.
namespace header {
inline constexpr std::string_view kFormat = "format";
inline constexpr std::string_view kVersion = "version";
inline constexpr std::string_view kStarted = "started";  // UTC, as 2026-12-21T04:10:00.123Z
inline constexpr std::string_view kClock = "clock";
inline constexpr std::string_view kClockText = "us since start, monotonic high-resolution";
inline constexpr std::string_view kTalwdm = "TALWDM";    // the library's path, UTF-8
inline constexpr std::string_view kKevra32 = "KEVRA32";  // the library's path, UTF-8
// What an engineer needs to know of the machine, all texts: the program's path and file
// version, the recorder's version, the Windows version, and each library's file version (empty
// when the file has none, kMissing when there is no file at its path).
inline constexpr std::string_view kPanel = "panel";
inline constexpr std::string_view kPanelVersion = "panelVersion";
inline constexpr std::string_view kRecorderVersion = "recorderVersion";
inline constexpr std::string_view kWindows = "windows";
inline constexpr std::string_view kTalwdmVersion = "TALWDMVersion";
inline constexpr std::string_view kKevra32Version = "KEVRA32Version";
inline constexpr std::string_view kMissing = "missing";
// Every field the header may hold; all but the version are strings.
inline constexpr std::string_view kFields[] = {
    kFormat, kVersion,      kStarted,         kClock,   kTalwdm,        kKevra32,
    kPanel,  kPanelVersion, kRecorderVersion, kWindows, kTalwdmVersion, kKevra32Version};
}  // namespace header

// A call's fields besides its parameters'.
namespace call {
inline constexpr std::string_view kOp = "op";
inline constexpr std::string_view kThread = "thread";
inline constexpr std::string_view kCallUs = "call_us";
inline constexpr std::string_view kReturnUs = "return_us";
inline constexpr std::string_view kResult = "result";
inline constexpr std::string_view kLastError = "lastError";
}  // namespace call

// A note's fields.
namespace note {
inline constexpr std::string_view kText = "note";
inline constexpr std::string_view kAtUs = "at_us";
// A mark's note starts so, its number after: "mark 2: the first wait to fail with error 31".
inline constexpr std::string_view kMark = "mark ";
}  // namespace note

// The field of the value a parameter passed in: its name, but a size passed in and written back
// keeps the value passed in as NAMEIn, the one written back under its name.
inline std::string InputField(const driver::Parameter& parameter) {
  std::string field(parameter.name);
  if (parameter.role == driver::Role::SizeInOut) field += "In";
  return field;
}

// Whether a parameter passes a value in, and whether the call writes one back through it (the
// bytes of a buffer are written as upper-case hexadecimal digit pairs).
constexpr bool PassesIn(driver::Role role) {
  return role != driver::Role::Out && role != driver::Role::NameBytes &&
         role != driver::Role::GroupBytes;
}
constexpr bool WritesBack(driver::Role role) {
  return !PassesIn(role) || role == driver::Role::SizeInOut;
}

// The bytes a call's buffer holds: a name's the length written back within the size passed in,
// a change-of-state wait's 3 a group. In 64 bits, which no count of a line can overflow.
inline std::uint64_t BufferLength(const Event& event) {
  const auto& parameters = event.operation->parameters;
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    if (parameters[i].role == driver::Role::SizeInOut) {
      const std::int64_t length = std::min(event.outputs[i].value_or(0), event.inputs[i].integer);
      return static_cast<std::uint64_t>(std::max<std::int64_t>(length, 0));
    }
    if (parameters[i].role == driver::Role::Groups)
      return static_cast<std::uint64_t>(event.inputs[i].integer) * 3;
  }
  return 0;
}

// A double JSON has no number for, written as a string instead.
inline constexpr std::string_view kNotANumber = "NaN";
inline constexpr std::string_view kInfinity = "Infinity";
inline constexpr std::string_view kMinusInfinity = "-Infinity";

inline std::optional<std::string_view> NonFiniteWord(double value) {
  if (std::isnan(value)) return kNotANumber;
  if (std::isinf(value)) return value > 0 ? kInfinity : kMinusInfinity;
  return std::nullopt;
}

inline std::optional<double> NonFiniteValue(std::string_view word) {
  if (word == kNotANumber) return std::numeric_limits<double>::quiet_NaN();
  if (word == kInfinity) return std::numeric_limits<double>::infinity();
  if (word == kMinusInfinity) return -std::numeric_limits<double>::infinity();
  return std::nullopt;
}

// Whether a call's line holds the last error: a wait's that failed.
constexpr bool KeepsLastError(const driver::Description& operation, std::int64_t result) {
  return operation.call == driver::Call::Waits && result == 0;
}

}  // namespace recording
