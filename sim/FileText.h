#pragma once

// A scenario's or a recording's file, read whole, or the one-line problem that says why not.

#include <optional>
#include <string>

namespace cardsim {

struct FileText {
  std::optional<std::string> text;
  std::string problem;  // "PATH: cannot read the file (...)" when there is no text
};

FileText ReadFileText(const std::string& path);

}  // namespace cardsim
