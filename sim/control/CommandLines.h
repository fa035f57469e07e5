#pragma once

// Cuts what a client sends into command lines. A line longer than kMaxLineBytes is not kept:
// the bytes up to its end are dropped, and it comes out marked too long, so a client can neither
// make the bank hold more than one line nor lose its place among its answers.

#include <string>
#include <string_view>
#include <vector>

namespace cardsim::control {

struct Line {
  std::string text;  // without its '\n' and a '\r' before it; empty when too long
  bool tooLong = false;
};

class CommandLines {
 public:
  // The lines these bytes complete, in order; the rest waits for the next bytes.
  std::vector<Line> Add(std::string_view bytes);
  // Whether a line has begun and not yet ended.
  bool InLine() const { return current_.tooLong || !current_.text.empty(); }

 private:
  Line current_;
};

}  // namespace cardsim::control
