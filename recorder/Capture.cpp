/*
 * Works out how much of a caller's buffer holds data by reading the sizes and counts captured
 * beside it.
 */
#include "recorder/Capture.h"

#include <algorithm>

namespace recorder {

std::size_t BufferLength(const recording::Event& event, driver::Role role) {
  const auto& parameters = event.operation->parameters;
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    // The name: the length written back, within the size passed in.
    if (role == driver::Role::NameBytes && parameters[i].role == driver::Role::SizeInOut) {
      // The outputs must be captured before this runs. A size never written back counts as 0, 300
      // returned for 256 offered gives 256, and a negative size gives 0 instead of wrapping to a
      // huge one.
      const std::int64_t length = std::min(event.outputs[i].value_or(0), event.inputs[i].integer);
      return static_cast<std::size_t>(std::max<std::int64_t>(length, 0));
    }
    if (role == driver::Role::GroupBytes && parameters[i].role == driver::Role::Groups) {
      return static_cast<std::size_t>(event.inputs[i].integer) * 3;
    }
  }
  return 0;
}

}  // namespace recorder
