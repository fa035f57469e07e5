#pragma once

// The call trace: one line per driver operation, in order, showing what the call passed in.
// Off until started, so a long run never grows it. Not thread-safe: the bank's mutex guards it.

#include <cstddef>
#include <string>

#include "driver/Operations.h"
#include "driver/Values.h"

namespace cardsim {

class Trace {
 public:
  void Start() { on_ = true; }
  // Stops and drops what was not taken.
  void Stop();
  // Adds `Operation(arguments...)`'s line.
  template <class Operation, class... Arguments>
  void Add(Arguments... arguments) {
    if (on_) Add(driver::kDescription<Operation>, driver::InputsOf<Operation>(arguments...));
  }
  // Copies and clears the lines when they fit in `size`; returns their length either way.
  std::size_t Take(char* buffer, std::size_t size);

 private:
  void Add(const driver::Description& operation, const driver::Values& inputs);

  bool on_ = false;
  std::string text_;
};

}  // namespace cardsim
