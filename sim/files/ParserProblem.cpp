/*
 * Turns a TOML parser's error text into a plain sentence by cutting off a fixed lead and splitting
 * the remainder at its first colon into a context and a detail. The first row of a table that fits
 * both supplies the wording, and placeholders in it are filled with pieces of the detail. Text
 * without that lead or colon is returned as it came, apart from the UTF-8 error, which has a
 * sentence of its own. A detail that no row fits keeps the parser's wording behind a short lead.
 */
#include "sim/files/ParserProblem.h"

#include <array>

namespace cardsim {

namespace {

// One kind of syntax error: what the parser was reading (empty: anything), how its detail
// starts, and the plain words for it. In the words, %q stands for the detail's last quoted
// part, %s for what the parser saw instead of what it expected.
struct Rule {
  // Compared whole with the context, whereas `detail` may be found anywhere in the parser's
  // detail.
  std::string_view what;
  std::string_view detail;
  std::string_view words;
};

constexpr std::string_view kUnknownValue =
    "a value is none of a number, a quoted string, true, false or an array";

// The first fitting row wins, so a narrower row stands above a wider one: with "cannot redefine
// existing" first, a repeated table would be called a setting that is set twice. An empty `detail`
// is found in every text, so such a row ends the search for its context, and special cases of that
// context must come before it.
constexpr std::array kRules{
    Rule{"string", "unescaped control characters",
         "a string is not closed on its line: its closing '\"' is missing"},
    Rule{"literal string", "control characters",
         "a string is not closed on its line: its closing \"'\" is missing"},
    Rule{"string", "encountered end-of-file",
         "a string is not closed: the file ends before its closing quote"},
    Rule{"literal string", "encountered end-of-file",
         "a string is not closed: the file ends before its closing quote"},
    Rule{"string", "unknown escape sequence",
         "a string holds the unknown escape %q (a backslash is written \\\\)"},
    Rule{"array", "encountered end-of-file",
         "an array is not closed: the file ends before its closing ']'"},
    Rule{"array", "expected comma or closing ']'",
         "an array is not closed: a ']' (or a ',' between its values) is missing before %s"},
    Rule{"array", "expected value or closing ']'",
         "an array has a ',' too many or a value missing, before %s"},
    Rule{"inline table", "", "a { } table is not closed: its closing '}' is missing"},
    Rule{"table header", "expected ']'", "a table header is not closed: a ']' is missing"},
    Rule{"", "cannot redefine existing table", "the table %q is there twice"},
    Rule{"", "cannot redefine existing array", "%q is already an array of tables ([[...]])"},
    Rule{"", "cannot redefine existing", "%q is set twice"},
    Rule{"key-value pair", "expected value", "a setting has no value after its '='"},
    Rule{"key-value pair", "expected '='",
         "a setting's name is not followed by '=' (a name with spaces needs quotes)"},
    Rule{"", "expected a comment or whitespace",
         "the line goes on after its value, at %s: one setting a line"},
    Rule{"", "exceeded maximum nested value depth", "arrays or { } tables nest more than 256 deep"},
    Rule{"boolean", "", kUnknownValue},
    Rule{"root table", "", "a line is neither a setting (name = value), a [table] nor a comment"},
    Rule{"value", "", kUnknownValue},
    Rule{"", "is not representable", "the number %q is too large"},
    Rule{"", "expected digit", "a number is incomplete, at %s"},
    Rule{"", "expected decimal digit", "a number is incomplete, at %s"},
};

// The last part of `text` in single quotes, quotes and all; `text` itself when it has none.
std::string_view LastQuoted(std::string_view text) {
  const std::size_t close = text.rfind('\'');
  // A quote at position 0 has no partner before it, and `close - 1` would wrap round to npos and
  // find the same quote again.
  if (close == std::string_view::npos || close == 0) return text;
  const std::size_t open = text.rfind('\'', close - 1);
  if (open == std::string_view::npos) return text;
  return text.substr(open, close - open + 1);
}

// What the parser saw instead, after "saw ".
std::string_view Seen(std::string_view detail) {
  const std::size_t saw = detail.rfind("saw ");
  if (saw == std::string_view::npos) return "this place";
  const std::string_view seen = detail.substr(saw + 4);
  // The detail spells a line break as four characters, the quotes, a backslash and an n, not as a
  // real '\n'.
  if (seen == "'\\n'") return "the end of the line";
  return seen == "comma" ? std::string_view("a ','") : seen;
}

// Filled-in text is not scanned again, so a '%' inside a quoted key stays as it is. A '%' before
// other letters, or at the end, is copied.
std::string Fill(std::string_view words, std::string_view detail) {
  std::string text;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (words[i] == '%' && i + 1 < words.size() && (words[i + 1] == 'q' || words[i + 1] == 's')) {
      text.append(words[i + 1] == 'q' ? LastQuoted(detail) : Seen(detail));
      ++i;
    } else {
      text += words[i];
    }
  }
  return text;
}

}  // namespace

std::string PlainParserProblem(std::string_view description) {
  constexpr std::string_view kLead = "Error while parsing ";
  // This description lacks the lead, so the test after it would hand it back unchanged.
  if (description.starts_with("Encountered invalid utf-8")) {
    return "a byte sequence that is not UTF-8 text, as a scenario is";
  }
  if (!description.starts_with(kLead)) return std::string(description);
  const std::string_view rest = description.substr(kLead.size());
  // Only the first ": " splits, so a detail with a colon of its own stays whole. "Error while
  // parsing string: unknown escape sequence '\q'" gives "string" and "unknown escape sequence
  // '\q'", and the words then name '\q'.
  const std::size_t colon = rest.find(": ");
  if (colon == std::string_view::npos) return std::string(description);
  const std::string_view what = rest.substr(0, colon);
  const std::string_view detail = rest.substr(colon + 2);
  for (const Rule& rule : kRules) {
    if ((rule.what.empty() || rule.what == what) &&
        detail.find(rule.detail) != std::string_view::npos) {
      return Fill(rule.words, detail);
    }
  }
  return "cannot read this " + std::string(what) + ": " + std::string(detail);
}

}  // namespace cardsim
