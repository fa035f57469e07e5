#pragma once

// What a recording holds of one call: everything its line holds. The recorder captures it on the
// caller's thread and writes it; the bank's reader reads it back.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "driver/Operations.h"
#include "driver/Values.h"

namespace recording {

struct Event {
  const driver::Description* operation = nullptr;
  std::uint32_t thread = 0;
  std::int64_t callUs = 0;
  std::int64_t returnUs = 0;
  driver::Values inputs{};
  driver::Value result{};
  // What the call wrote back through its Out and SizeInOut pointers (none for a null pointer),
  // and the bytes of its NameBytes or GroupBytes buffer.
  std::array<std::optional<std::int64_t>, driver::kMostParameters> outputs{};
  std::optional<std::string> bytes;
  std::uint32_t lastError = 0;  // right after the call
};

// The recorder's own words, at a moment of the recording.
struct Note {
  std::string text;
  std::int64_t atUs = 0;
};

}  // namespace recording
