#pragma once

// The storms' random choices, from a fixed seed.

#include <random>

namespace storm {

// 0 .. count - 1.
inline int Pick(std::mt19937& random, int count) {
  return std::uniform_int_distribution<int>(0, count - 1)(random);
}

}  // namespace storm
