/*
 * Makes counts and raw bytes into display text. Quoted shortens its input and passes it to
 * Printable, which relies on Utf8Length to tell whole characters from stray bytes.
 */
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

// Gives 0 for ASCII as well as for malformed text, so Printable handles bytes below 0x80 itself.
// Reading past the end yields 0, which fails the range tests and rejects a truncated sequence.
std::size_t Utf8Length(std::string_view text) {
  const auto byte = [&](std::size_t i) {
    return i < text.size() ? static_cast<unsigned char>(text[i]) : 0U;
  };
  const unsigned lead = byte(0);
  std::size_t length = 0;
  // The second byte's range narrows for four leads, shutting out overlong forms, surrogates and
  // values above U+10FFFF.
  unsigned low = 0x80;
  unsigned high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i)
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  return length;
}

std::string Printable(std::string_view text) {
  std::string printable;
  printable.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const auto byte = static_cast<unsigned char>(text[at]);
    const std::size_t length = byte >= 0x80 ? Utf8Length(text.substr(at)) : 1;
    // A bad byte costs one '?' and one step, so valid text right after it survives: 0xC3 followed
    // by 'A' becomes "?A".
    if (length == 0 || byte < 0x20 || byte == 0x7F) {
      printable += '?';
      ++at;
    } else {
      printable.append(text.substr(at, length));
      at += length;
    }
  }
  return printable;
}

std::string Quoted(std::string_view text) {
  // Built up in place: GCC 12 sees a false overlap in "'" + text (-Wrestrict).
  std::string quoted(1, '\'');
  // The limit counts input bytes, not characters: 40 get no dots, 41 do.
  quoted += Printable(text.substr(0, kLongestQuoted));
  if (text.size() > kLongestQuoted) quoted += "...";
  quoted += '\'';
  return quoted;
}

}  // namespace cardsim
