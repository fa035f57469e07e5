#pragma once

// A command's arguments, read left to right. The first problem is kept and every later read
// gives nothing, so a command reads all it takes and then asks Done() once.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/CardSimControl.h"

namespace cardsim::control {

// A card of the bank as it stood when its argument was read.
struct CardArgument {
  int index;
  CardsimCardState state;
};

class Arguments {
 public:
  // `usage` is the command with its arguments, for the message when they do not fit.
  Arguments(std::vector<std::string_view> tokens, std::string usage)
      : tokens_(std::move(tokens)), usage_(std::move(usage)) {}

  bool More() const { return problem_.empty() && next_ < tokens_.size(); }
  // A card index of the bank.
  std::optional<CardArgument> Card();
  // A decimal number, or hexadecimal after 0x, from `min` to `max`; `what` names it.
  std::optional<std::uint32_t> Number(std::string_view what, std::uint32_t min, std::uint32_t max);
  // One byte: one or two hexadecimal digits, with or without 0x.
  std::optional<std::uint8_t> Byte();
  // A finite decimal number such as 36.5 or -4.
  std::optional<double> Decimal(std::string_view what);
  // True, and taken, when the next argument is `word`; otherwise nothing is read.
  bool Take(std::string_view word);
  // One of these words: its place among them.
  std::optional<std::size_t> OneOf(std::initializer_list<std::string_view> words);

  // Whether every argument was read and fitted; otherwise Problem() says why.
  bool Done();
  const std::string& Problem() const { return problem_; }

 private:
  // The next token, or none with the usage as the problem.
  std::optional<std::string_view> Next();
  void Fail(std::string problem);

  std::vector<std::string_view> tokens_;
  std::string usage_;
  std::size_t next_ = 0;
  std::string problem_;
};

}  // namespace cardsim::control
