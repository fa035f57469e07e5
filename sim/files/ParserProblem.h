#pragma once

// The TOML parser's account of a syntax error, in the words of someone writing a scenario.

#include <string>
#include <string_view>

namespace cardsim {

// `description` is the parser's text ("Error while parsing WHAT: DETAIL"); what is wrong, in
// plain words. A description it does not know keeps the parser's detail.
std::string PlainParserProblem(std::string_view description);

}  // namespace cardsim
