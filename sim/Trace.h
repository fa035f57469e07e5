#pragma once

// The call trace: one line per driver operation, in order. Off until started, so a long run
// never grows it. Not thread-safe: the bank's mutex guards it.

#include <cstddef>
#include <string>

namespace cardsim {

class Trace {
 public:
  void Start() { on_ = true; }
  // Stops and drops what was not taken.
  void Stop();
  // printf-style; a line ending is added.
  [[gnu::format(printf, 2, 3)]] void Add(const char* format, ...);
  // Copies and clears the lines when they fit in `size`; returns their length either way.
  std::size_t Take(char* buffer, std::size_t size);

 private:
  bool on_ = false;
  std::string text_;
};

}  // namespace cardsim
