#pragma once

// One line a goal, the same in every benchmark: the figure, its reference from the same run,
// their ratio, the goal the ratio is held to and whether it was met.
//   click to handler, worst with 8 flooding cards: 79 us / bound 131 us = 0.60 (goal <= 1.00: met)

#include <cstdio>
#include <string>

#include "bench/GoalDigits.h"

namespace bench {

enum class Better { Higher, Lower };

struct Goal {
  std::string what;
  std::string figure;     // with its unit
  std::string reference;  // what it is held against, with its unit
  double ratio;           // figure / reference
  Better better;
  double goal;
};

// Prints the line; whether the goal was met.
inline bool PrintGoal(const Goal& goal) {
  const bool met =
      goal.better == Better::Higher ? goal.ratio >= goal.goal : goal.ratio <= goal.goal;
  const int decimals = GoalDecimals(goal.ratio, goal.goal);
  std::printf("%s: %s / %s = %.*f (goal %s %.*f: %s)\n", goal.what.c_str(), goal.figure.c_str(),
              goal.reference.c_str(), decimals, goal.ratio,
              goal.better == Better::Higher ? ">=" : "<=", decimals, goal.goal,
              met ? "met" : "MISSED");
  std::fflush(stdout);
  return met;
}

// A figure with its unit, in as many decimals as it needs to read.
inline std::string Amount(double value, const char* unit) {
  char text[64];
  const double size = value < 0 ? -value : value;
  const int decimals = size >= 100 ? 0 : size >= 10 ? 1 : size >= 1 ? 2 : 3;
  std::snprintf(text, sizeof text, "%.*f %s", decimals, value, unit);
  return text;
}

}  // namespace bench
