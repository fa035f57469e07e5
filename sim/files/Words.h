#pragma once

// Words for the one-line messages a person reads: counts, and text that came from a file or a
// client, which may hold any byte.

#include <cstddef>
#include <string>
#include <string_view>

namespace cardsim {

// "1 card", "3 cards".
std::string Plural(std::size_t count, std::string_view one, std::string_view many);
// The length of the UTF-8 sequence at the start of `text` (its first byte 0x80 or above), or 0
// when it is none: no overlong forms, no surrogates, nothing above U+10FFFF.
std::size_t Utf8Length(std::string_view text);
// The text with every control character, and every byte that is no part of a UTF-8 character,
// shown as '?'.
std::string Printable(std::string_view text);
// The text in single quotes, printable, cut to 40 characters and "..." when longer.
std::string Quoted(std::string_view text);

}  // namespace cardsim
