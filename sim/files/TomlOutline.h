#pragma once

// What the TOML parser must not be given, found before it sees the text, outside its strings
// and comments:
// - a key of many parts: the parser builds a table for each part of a dotted key (a.b.c = 1)
//   or a table's name ([a.b.c]) by recursion, so thousands of parts overflow the stack (its
//   arrays and { } tables it bounds itself);
// - a byte outside ASCII anywhere but in a comment or a one-line string set as a value: the
//   parser's test of whether a character is a blank fails on many characters outside ASCII,
//   and it makes that test outside strings, in keys, and in parts of multi-line strings.

#include <cstdint>
#include <string_view>

namespace cardsim {

// Parts of a key beyond the first, on one line: a scenario's keys have none.
inline constexpr std::uint32_t kMostKeyDots = 64;

struct OutlineProblem {
  std::uint32_t line = 0;  // 1-based; 0: none
  std::string_view text;
};

// The first line with more than kMostKeyDots dots outside its strings and comments (a key is on
// one line; a number has at most one dot), or with a byte outside ASCII where it may not be.
OutlineProblem FirstOutlineProblem(std::string_view text);

}  // namespace cardsim
