#pragma once

// One line of a recording as JSON: an object of numbers, strings and the literals, nothing
// nested, each key once. Strict JSON otherwise (RFC 8259, strings in UTF-8). Made for speed: a
// string without escapes and a number stay views into the line, and one object is reused from
// line to line.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace cardsim::replay {

class FlatObject {
 public:
  enum class Kind { Integer, Real, String, Literal };  // Literal: true, false or null

  struct Field {
    std::string_view key;
    Kind kind = Kind::Literal;
    std::string_view value;  // a number's or a literal's text; a string's decoded bytes

   private:
    friend class FlatObject;
    std::string keyStorage;  // the decoded key or value, when it held escapes
    std::string valueStorage;
  };

  // More fields than any line of the format has.
  static constexpr std::size_t kMostFields = 32;

  // Reads `line`; an empty problem when it is such an object. The fields are valid until the next
  // Parse, and views into `line`, which must outlive them.
  std::string Parse(std::string_view line);

  std::size_t size() const { return count_; }
  const Field* begin() const { return fields_.data(); }
  const Field* end() const { return fields_.data() + count_; }
  const Field* Find(std::string_view key) const;

  // Whether two keys are the same, the cheap tests first: most keys differ in their length or
  // their first letter.
  static bool SameKey(std::string_view a, std::string_view b) {
    return a.size() == b.size() && (a.empty() || (a[0] == b[0] && a == b));
  }

 private:
  std::array<Field, kMostFields> fields_;
  std::size_t count_ = 0;
};

}  // namespace cardsim::replay
