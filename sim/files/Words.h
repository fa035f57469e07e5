#pragma once

// Words for the one-line messages a person reads: counts, and text that came from a file or a
// client, which may hold any byte.

#include <cstddef>
#include <string>
#include <string_view>

namespace cardsim {

// "1 card", "3 cards".
std::string Plural(std::size_t count, std::string_view one, std::string_view many);
// The text with every byte that is not printable ASCII shown as '?'.
std::string Printable(std::string_view text);
// The text in single quotes, printable, cut to 40 characters and "..." when longer.
std::string Quoted(std::string_view text);

}  // namespace cardsim
