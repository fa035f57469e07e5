#include "sim/TomlOutline.h"

namespace cardsim {

namespace {

constexpr std::string_view kTooManyParts = "a key or a table's name has more than 65 parts";
constexpr std::string_view kNotAscii =
    "a character outside ASCII, outside a string or a comment (a name with one needs quotes)";

enum class Place { Outside, Comment, Basic, Literal, MultiBasic, MultiLiteral };

bool StartsWith(std::string_view text, std::size_t at, std::string_view what) {
  return text.substr(at, what.size()) == what;
}

}  // namespace

OutlineProblem FirstOutlineProblem(std::string_view text) {
  Place place = Place::Outside;
  std::uint32_t line = 1;
  std::uint32_t dots = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '\n') {
      ++line;
      dots = 0;
      if (place == Place::Comment || place == Place::Basic || place == Place::Literal)
        place = Place::Outside;  // a single-line string ends here, with a parser's error
      continue;
    }
    switch (place) {
      case Place::Outside:
        if (c == '.' && ++dots > kMostKeyDots) return {line, kTooManyParts};
        if (static_cast<unsigned char>(c) >= 0x80) return {line, kNotAscii};
        if (c == '#') place = Place::Comment;
        if (c == '"') {
          place = StartsWith(text, at, "\"\"\"") ? Place::MultiBasic : Place::Basic;
          if (place == Place::MultiBasic) at += 2;
        }
        if (c == '\'') {
          place = StartsWith(text, at, "'''") ? Place::MultiLiteral : Place::Literal;
          if (place == Place::MultiLiteral) at += 2;
        }
        break;
      case Place::Basic:
      case Place::MultiBasic:
        if (c == '\\') {
          if (at + 1 < text.size() && text[at + 1] != '\n') ++at;  // an escaped quote
        } else if (c == '"') {
          if (place == Place::Basic) {
            place = Place::Outside;
          } else if (StartsWith(text, at, "\"\"\"")) {
            place = Place::Outside;
            at += 2;
          }
        }
        break;
      case Place::Literal:
        if (c == '\'') place = Place::Outside;
        break;
      case Place::MultiLiteral:
        if (StartsWith(text, at, "'''")) {
          place = Place::Outside;
          at += 2;
        }
        break;
      case Place::Comment:
        break;
    }
  }
  return {};
}

}  // namespace cardsim
