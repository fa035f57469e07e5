#pragma once

#include "bench/RatioReporter.h"

namespace bench {

// One line a goal: the ratio of its two runs of this run, the goal, and whether it was met.
void PrintGoals(const RatioReporter& reporter);

}  // namespace bench
