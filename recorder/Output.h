#pragma once

// Where the recording's bytes go: straight to the system, never through the C runtime's
// streams, whose lock a thread ended at the process's exit may still hold.

#include <optional>
#include <string>
#include <string_view>

namespace recorder {

class Output {
 public:
  Output() = default;
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  virtual ~Output() = default;

  // Hands all of `bytes` to the system in one call; the reason when they could not go.
  virtual std::optional<std::string> Write(std::string_view bytes) = 0;
};

}  // namespace recorder
