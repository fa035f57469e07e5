#pragma once

// The control channel's wire format, the same at the bank's end and in cardctl. A client writes
// command lines ending in '\n' (a '\r' before it is dropped); the bank answers each line, in
// order, with the answer's lines, each ending in '\n', and then one empty line. An answer that
// is one line starting "error: " says why the command was not carried out, or not in full.

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace cardsim::control {

inline constexpr std::size_t kMaxLineBytes = 4096;
inline constexpr std::string_view kErrorPrefix = "error: ";
// The pipe of channel NAME is this followed by NAME.
inline constexpr std::string_view kPipePrefix = R"(\\.\pipe\cardsim-)";
// The environment variable that names the channel, for the bank and for cardctl.
inline constexpr const char* kChannelVariable = "CARDSIM_CONTROL";

// 1 to 64 letters, digits, '-', '_' or '.': a pipe name that needs no quoting anywhere.
inline bool IsChannelName(std::string_view name) {
  return !name.empty() && name.size() <= 64 && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.';
  });
}

}  // namespace cardsim::control
