#include "sim/control/Arguments.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

#include "sim/files/Words.h"

namespace cardsim::control {

namespace {

constexpr std::size_t kLongestQuoted = 40;

// The whole token as digits of `base` (an unsigned number takes no sign).
std::optional<std::uint64_t> Digits(std::string_view text, int base) {
  std::uint64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value, base);
  // from_chars stops at the first character that is not a digit, so "12x" leaves `stop` short of
  // the end. Empty text and values past 64 bits come back as an error.
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

// Empty means no prefix. A bare "0x" gives empty too, so the callers parse it as a plain token,
// which fails at the 'x'.
std::string_view WithoutHexPrefix(std::string_view text) {
  return text.starts_with("0x") || text.starts_with("0X") ? text.substr(2) : std::string_view();
}

}  // namespace

// Does not replace odd bytes as Quoted does: Card() calls it once the token is known to hold
// digits only.
std::string Clipped(std::string_view token) {
  std::string clipped(token.substr(0, kLongestQuoted));
  return token.size() > kLongestQuoted ? clipped + "..." : clipped;
}

std::optional<std::string_view> Arguments::Next() {
  if (!problem_.empty()) return std::nullopt;
  if (next_ == tokens_.size()) {
    Fail("usage: " + usage_);
    return std::nullopt;
  }
  return tokens_[next_++];
}

void Arguments::Fail(std::string problem) {
  if (problem_.empty()) problem_ = std::move(problem);
}

std::optional<CardArgument> Arguments::Card() {
  const std::optional<std::string_view> token = Next();
  if (!token) return std::nullopt;
  if (token->find_first_not_of("0123456789") != std::string_view::npos) {
    Fail(Quoted(*token) + " is not a card number");
    return std::nullopt;
  }
  // Digits too many for any number are too many for a card too.
  const std::uint64_t index =
      Digits(*token, 10).value_or(std::numeric_limits<std::uint64_t>::max());
  const int count = cardsim_card_count();
  CardArgument card{};
  // Compared in 64 bits before the cast to int, so 4294967296 cannot wrap round to card 0. A 0
  // from the state call counts as no such card too.
  if (index >= static_cast<std::uint64_t>(count) ||
      cardsim_card_state(static_cast<int>(index), &card.state) == 0) {
    Fail("no card " + Clipped(*token) + ": " +
         (count == 0 ? std::string("the bank has no cards")
                     : "the bank has cards 0 to " + std::to_string(count - 1)));
    return std::nullopt;
  }
  card.index = static_cast<int>(index);
  return card;
}

std::optional<std::uint32_t> Arguments::Number(std::string_view what, std::uint32_t min,
                                               std::uint32_t max) {
  const std::optional<std::string_view> token = Next();
  if (!token) return std::nullopt;
  const std::string_view hex = WithoutHexPrefix(*token);
  // "0x1F" is 31 and "010" is ten: a leading zero does not mean octal.
  const std::optional<std::uint64_t> value = hex.empty() ? Digits(*token, 10) : Digits(hex, 16);
  if (!value || *value < min || *value > max) {
    Fail(std::string(what) + " must be a number from " + std::to_string(min) + " to " +
         std::to_string(max) + ", not " + Quoted(*token));
    return std::nullopt;
  }
  return static_cast<std::uint32_t>(*value);
}

std::optional<std::uint8_t> Arguments::Byte() {
  const std::optional<std::string_view> token = Next();
  if (!token) return std::nullopt;
  const std::string_view hex = WithoutHexPrefix(*token);
  const std::string_view digits = hex.empty() ? *token : hex;
  // The length is taken without the prefix: "0x3F" passes, "03F" does not. Two digits reach at
  // most 0xFF, so the cast below loses nothing.
  const std::optional<std::uint64_t> value = digits.size() <= 2 ? Digits(digits, 16) : std::nullopt;
  if (!value) {
    Fail(Quoted(*token) + " is not a byte (two hexadecimal digits, such as 3F)");
    return std::nullopt;
  }
  return static_cast<std::uint8_t>(*value);
}

std::optional<double> Arguments::Decimal(std::string_view what) {
  const std::optional<std::string_view> token = Next();
  if (!token) return std::nullopt;
  double value = 0;
  const char* end = token->data() + token->size();
  // The fixed format takes no exponent, so "1e3" stops at the 'e'. It still takes "inf" and "nan",
  // which isfinite refuses.
  const auto [stop, error] = std::from_chars(token->data(), end, value, std::chars_format::fixed);
  if (error != std::errc() || stop != end || !std::isfinite(value)) {
    Fail(std::string(what) + " must be a decimal number such as 36.5, not " + Quoted(*token));
    return std::nullopt;
  }
  return value;
}

std::optional<std::size_t> Arguments::OneOf(std::initializer_list<std::string_view> words) {
  const std::optional<std::string_view> token = Next();
  if (!token) return std::nullopt;
  const auto found = std::find(words.begin(), words.end(), *token);
  if (found != words.end()) return static_cast<std::size_t>(found - words.begin());
  Fail("usage: " + usage_);
  return std::nullopt;
}

bool Arguments::Take(std::string_view word) {
  // Only looks at the token until it matches, so another reader can still take it.
  if (!More() || tokens_[next_] != word) return false;
  ++next_;
  return true;
}

bool Arguments::Done() {
  // Tokens left over are a misfit: "storm 0 on now" gets the usage.
  if (problem_.empty() && next_ < tokens_.size()) Fail("usage: " + usage_);
  return problem_.empty();
}

}  // namespace cardsim::control
