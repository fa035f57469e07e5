#pragma once

// The recording's format, once for its writer (the recorder) and its reader (the bank): JSON,
// one object a line, each ending in '\n' (docs/recording.md). The first line is the header;
// each line after it is a call of an operation or a note of the recorder's own. A call's line
// holds its times, each parameter's value under the parameter's name, the result, and, for a
// wait that failed, the last error.

#include <cstdint>
#include <string>
#include <string_view>

#include "driver/Operations.h"

namespace recording {

inline constexpr std::string_view kFormatName = "irqpanel-recording";
inline constexpr std::int64_t kFormatVersion = 1;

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
// when the file has none, or is missing).
inline constexpr std::string_view kPanel = "panel";
inline constexpr std::string_view kPanelVersion = "panelVersion";
inline constexpr std::string_view kRecorderVersion = "recorderVersion";
inline constexpr std::string_view kWindows = "windows";
inline constexpr std::string_view kTalwdmVersion = "TALWDMVersion";
inline constexpr std::string_view kKevra32Version = "KEVRA32Version";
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

// Whether a call's line holds the last error: a wait's that failed.
constexpr bool KeepsLastError(const driver::Description& operation, std::int64_t result) {
  return operation.call == driver::Call::Waits && result == 0;
}

}  // namespace recording
