#pragma once

// The fields of each operation's line, in the order the recorder writes them, and the
// operations' descriptions the recorder's events point to.

#include <string>
#include <string_view>
#include <vector>

#include "driver/Operations.h"

namespace cardsim::replay {

struct Layout {
  std::vector<std::string> owned;
  std::vector<std::string_view> known;
  std::size_t firstInput = 0;  // where the values passed in start, after the times
};

// The operation a line names, its entry in driver::kOperations as a recorded event points to
// (event.operation == &kDescription<WaitForIRQ>), and its layout; null for an unknown name.
struct LineKind {
  const driver::Description* operation = nullptr;
  const Layout* layout = nullptr;
};

LineKind KindOfOperation(std::string_view name);

}  // namespace cardsim::replay
