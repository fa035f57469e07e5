#pragma once

// What the TOML parser must not be given, found before it sees the text, outside its strings
// and comments:
// - a key of many parts: the parser builds a table for each part of a dotted key (a.b.c = 1)
//   or a table's name ([a.b.c]) by recursion, so thousands of parts overflow the stack (its
//   arrays and { } tables it bounds itself);
// - a byte outside ASCII, which TOML allows only in strings and comments, and which some of
//   the parser's checks of a character's class mishandle.

#include <cstdint>
#include <string_view>

namespace cardsim {

// Parts of a key beyond the first, on one line: a scenario's keys have none.
inline constexpr std::uint32_t kMostKeyDots = 64;

struct OutlineProblem {
  std::uint32_t line = 0;  // 1-based; 0: none
  std::string_view text;
};

// The first line with more than kMostKeyDots dots (a key is on one line; a number has at most
// one dot) or a byte outside ASCII, outside its strings and comments.
OutlineProblem FirstOutlineProblem(std::string_view text);

}  // namespace cardsim
