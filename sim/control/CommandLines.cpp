#include "sim/control/CommandLines.h"

#include <utility>

#include "sim/control/Protocol.h"

namespace cardsim::control {

namespace {

void Drop(Line& line) {
  line.tooLong = true;
  line.text.clear();
}

}  // namespace

std::vector<Line> CommandLines::Add(std::string_view bytes) {
  std::vector<Line> lines;
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    const std::string_view part = bytes.substr(0, end);
    if (!current_.tooLong) {
      // Room for a '\r' that may end the line, which does not count.
      if (current_.text.size() + part.size() > kMaxLineBytes + 1) {
        Drop(current_);
      } else {
        current_.text.append(part);
      }
    }
    if (end == std::string_view::npos) break;
    if (current_.text.ends_with('\r')) current_.text.pop_back();
    if (current_.text.size() > kMaxLineBytes) Drop(current_);
    lines.push_back(std::exchange(current_, {}));
    bytes.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace cardsim::control
