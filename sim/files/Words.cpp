#include "sim/files/Words.h"

#include <algorithm>

namespace cardsim {

namespace {

constexpr std::size_t kLongestQuoted = 40;

}  // namespace

std::string Plural(std::size_t count, std::string_view one, std::string_view many) {
  std::string words = std::to_string(count);
  words += ' ';
  words += count == 1 ? one : many;
  return words;
}

std::string Printable(std::string_view text) {
  std::string printable(text);
  std::replace_if(
      printable.begin(), printable.end(), [](char c) { return c < 0x20 || c >= 0x7F; }, '?');
  return printable;
}

std::string Quoted(std::string_view text) {
  // Built up in place: GCC 12 sees a false overlap in "'" + text (-Wrestrict).
  std::string quoted(1, '\'');
  quoted += Printable(text.substr(0, kLongestQuoted));
  if (text.size() > kLongestQuoted) quoted += "...";
  quoted += '\'';
  return quoted;
}

}  // namespace cardsim
