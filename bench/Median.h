#pragma once

// The median of a benchmark's samples: the middle one, or the upper of the two middle ones.

#include <algorithm>
#include <vector>

namespace bench {

inline double Median(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  return samples[samples.size() / 2];
}

}  // namespace bench
