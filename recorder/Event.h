#pragma once

// What one call hands to the recording: everything its line holds, captured on the caller's
// thread and written out by the writer thread.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "driver/Operations.h"
#include "driver/Values.h"

namespace recorder {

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

// The recorder's own words.
struct Note {
  std::string text;
  std::int64_t atUs = 0;
};

}  // namespace recorder
