#pragma once

// The call trace: one line per driver operation, in order, showing what the call passed in.
// Off until started. While on, it keeps the newest lines within its bound, and says at its head
// how many older lines it dropped to stay there. Not thread-safe: the bank's mutex guards it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "driver/Operations.h"
#include "driver/Values.h"

namespace cardsim {

// Some minutes of a storm on every card.
inline constexpr std::size_t kMostTraceBytes = std::size_t{32} << 20;

class Trace {
 public:
  explicit Trace(std::size_t mostBytes = kMostTraceBytes) : mostBytes_(mostBytes) {}

  void Start() { on_ = true; }
  // Stops and drops what was not taken.
  void Stop();
  // Adds `Operation(arguments...)`'s line.
  template <class Operation, class... Arguments>
  void Add(Arguments... arguments) {
    if (on_) Add(driver::kDescription<Operation>, driver::InputsOf<Operation>(arguments...));
  }
  // Copies and clears the lines when they fit in `size`; returns their length either way. When
  // lines were dropped, the first line says how many.
  std::size_t Take(char* buffer, std::size_t size);
  // Puts back what Take gave, before the lines added since: for a take that never reached
  // whoever asked for it.
  void GiveBack(std::string_view taken);

 private:
  void Add(const driver::Description& operation, const driver::Values& inputs);
  std::string Head() const;
  // Drops the oldest lines until the rest is within the bound.
  void Bound();

  const std::size_t mostBytes_;
  bool on_ = false;
  std::string text_;
  std::size_t start_ = 0;      // where the oldest line kept begins; what is before it is dropped
  std::uint64_t dropped_ = 0;  // lines, since the last take
};

}  // namespace cardsim
