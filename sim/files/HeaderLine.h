#pragma once

// A recording's first line: the format and its version, when it started, and the machine it
// was made on.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sim/files/LineFields.h"

namespace cardsim::replay {

struct RecordingHeader {
  std::string started;  // as written: UTC, 2026-12-21T04:10:00.123Z
  std::string clock;
  std::string talwdm;  // the libraries' paths, UTF-8
  std::string kevra32;
  // Every text field the line holds, in the format's order: name and value.
  std::vector<std::pair<std::string_view, std::string>> texts;
};

void ReadHeader(LineFields& fields, RecordingHeader& header);

}  // namespace cardsim::replay
