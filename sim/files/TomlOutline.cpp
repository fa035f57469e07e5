#include "sim/files/TomlOutline.h"

namespace cardsim {

namespace {

constexpr std::string_view kTooManyParts = "a key or a table's name has more than 65 parts";
constexpr std::string_view kNotAscii =
    "a character outside ASCII is allowed only in a comment or in a one-line string set as a "
    "value (name = \"...\")";

enum class Place { Outside, Comment, Basic, Literal, MultiBasic, MultiLiteral };

bool StartsWith(std::string_view text, std::size_t at, std::string_view what) {
  return text.substr(at, what.size()) == what;
}

bool IsAscii(char c) { return static_cast<unsigned char>(c) < 0x80; }

bool IsKeyCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-' || c == '.';
}

}  // namespace

OutlineProblem FirstOutlineProblem(std::string_view text) {
  Place place = Place::Outside;
  std::uint32_t line = 1;
  std::uint32_t dots = 0;
  // Where on its line the text is: in its key (before its '='), or right after the '=', where
  // a string is a value. Anywhere else the parser may scan a bare value's characters on past
  // a quote, up to a blank.
  bool inKey = true;
  bool afterEquals = false;
  bool isValue = false;  // the string open is one that a '=' sets
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '\n') {
      ++line;
      dots = 0;
      inKey = true;
      afterEquals = false;
      if (place == Place::Comment || place == Place::Basic || place == Place::Literal)
        place = Place::Outside;  // a single-line string ends here, with a parser's error
      continue;
    }
    if (!IsAscii(c) && place != Place::Comment &&
        !((place == Place::Basic || place == Place::Literal) && isValue)) {
      return {line, kNotAscii};
    }
    switch (place) {
      case Place::Outside:
        if (c == '.' && ++dots > kMostKeyDots) return {line, kTooManyParts};
        if (c == '"' || c == '\'') {
          const std::string_view three = c == '"' ? R"(""")" : "'''";
          if (StartsWith(text, at, three)) {
            place = c == '"' ? Place::MultiBasic : Place::MultiLiteral;
            at += 2;
          } else {
            place = c == '"' ? Place::Basic : Place::Literal;
          }
          isValue = afterEquals;  // in its key, a quoted part of the key
          afterEquals = false;
        } else if (c == '=') {
          afterEquals = inKey;
          inKey = false;
        } else if (c != ' ' && c != '\t' && !(inKey && IsKeyCharacter(c))) {
          if (c == '#') place = Place::Comment;
          inKey = false;
          afterEquals = false;
        }
        break;
      case Place::Basic:
      case Place::MultiBasic:
        if (c == '\\') {
          if (at + 1 < text.size() && text[at + 1] != '\n') ++at;  // an escaped quote
        } else if (c == '"') {
          if (place == Place::Basic) {
            place = Place::Outside;
          } else if (StartsWith(text, at, R"(""")")) {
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
