#pragma once

// How many decimals a figure and the goal it is held to print with: the fewest, from two, at
// which the two read apart, so a figure that missed its goal never prints as the goal itself
// ("0.6795 (goal >= 0.6800: MISSED)", not "0.68 (goal >= 0.68: MISSED)").

#include <cstdio>
#include <cstring>

namespace bench {

inline int GoalDecimals(double figure, double goal) {
  constexpr int kFewest = 2;
  constexpr int kMost = 6;
  if (figure == goal) return kFewest;
  for (int decimals = kFewest; decimals < kMost; ++decimals) {
    char figureText[64];
    char goalText[64];
    std::snprintf(figureText, sizeof figureText, "%.*f", decimals, figure);
    std::snprintf(goalText, sizeof goalText, "%.*f", decimals, goal);
    if (std::strcmp(figureText, goalText) != 0) return decimals;
  }
  return kMost;
}

}  // namespace bench
