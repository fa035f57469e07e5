#pragma once

// The calls the panel makes on its own, from its timers and refreshes: never a person's cause.
// The replay and the report tell a person's calls by it alike.

#include <cstddef>

#include "driver/Operations.h"

namespace cardsim::replay {

// `operation` is its place in driver::kOperations.
inline bool IsPanelsOwn(std::size_t operation) {
  namespace operations = driver::operations;
  return operation == operations::InPortB::kIndex || operation == operations::OutPortB::kIndex ||
         operation == operations::WDGPet::kIndex;
}

}  // namespace cardsim::replay
