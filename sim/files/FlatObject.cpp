#include "sim/files/FlatObject.h"

#include <algorithm>
#include <cstdint>

#include "sim/files/Words.h"

namespace cardsim::replay {

namespace {

constexpr std::string_view kNotAnObject = "not a JSON object";

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void AppendUtf8(std::string& to, std::uint32_t code) {
  if (code < 0x80) {
    to += static_cast<char>(code);
  } else if (code < 0x800) {
    to += static_cast<char>(0xC0 | (code >> 6));
    to += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    to += static_cast<char>(0xE0 | (code >> 12));
    to += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    to += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    to += static_cast<char>(0xF0 | (code >> 18));
    to += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    to += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    to += static_cast<char>(0x80 | (code & 0x3F));
  }
}

class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  char Next() {
    while (at_ < text_.size() && IsSpace(text_[at_])) ++at_;
    return at_ < text_.size() ? text_[at_] : '\0';
  }
  bool AtEnd() { return Next() == '\0' && at_ == text_.size(); }
  void Skip() { ++at_; }

  // A string at the cursor's '"': a view into the text when it holds no escape, else decoded
  // into `storage`. False when it is no valid string.
  bool String(std::string_view& value, std::string& storage) {
    const std::size_t start = ++at_;
    while (at_ < text_.size()) {
      const auto c = static_cast<unsigned char>(text_[at_]);
      if (c == '"') {
        value = text_.substr(start, at_++ - start);
        return true;
      }
      if (c == '\\' || c >= 0x80 || c < 0x20) break;
      ++at_;
    }
    storage.assign(text_.substr(start, at_ - start));
    while (at_ < text_.size()) {
      const auto c = static_cast<unsigned char>(text_[at_]);
      if (c == '"') {
        ++at_;
        value = storage;
        return true;
      }
      if (c < 0x20) return false;
      if (c >= 0x80) {
        const std::size_t length = Utf8Length(text_.substr(at_));
        if (length == 0) return false;
        storage.append(text_.substr(at_, length));
        at_ += length;
      } else if (c != '\\') {
        storage += static_cast<char>(c);
        ++at_;
      } else if (!Escape(storage)) {
        return false;
      }
    }
    return false;
  }

  // A number at the cursor, as JSON writes one; `real` when it has a fraction or an exponent.
  bool Number(std::string_view& value, bool& real) {
    const std::size_t start = at_;
    const auto digits = [&] {
      const std::size_t first = at_;
      while (at_ < text_.size() && IsDigit(text_[at_])) ++at_;
      return at_ > first;
    };
    const auto take = [&](char c) {
      if (at_ >= text_.size() || text_[at_] != c) return false;
      ++at_;
      return true;
    };
    take('-');
    if (!take('0') && !digits()) return false;
    real = false;
    if (take('.')) {
      if (!digits()) return false;
      real = true;
    }
    if (take('e') || take('E')) {
      if (!take('+')) take('-');
      if (!digits()) return false;
      real = true;
    }
    value = text_.substr(start, at_ - start);
    return true;
  }

  bool Literal(std::string_view& value) {
    for (const std::string_view word : {"true", "false", "null"}) {
      if (text_.substr(at_, word.size()) == word) {
        value = text_.substr(at_, word.size());
        at_ += word.size();
        return true;
      }
    }
    return false;
  }

 private:
  // The escape at the cursor's '\', appended decoded.
  bool Escape(std::string& storage) {
    if (++at_ >= text_.size()) return false;
    const char c = text_[at_++];
    switch (c) {
      case '"':
      case '\\':
      case '/':
        storage += c;
        return true;
      case 'b':
        storage += '\b';
        return true;
      case 'f':
        storage += '\f';
        return true;
      case 'n':
        storage += '\n';
        return true;
      case 'r':
        storage += '\r';
        return true;
      case 't':
        storage += '\t';
        return true;
      case 'u':
        break;
      default:
        return false;
    }
    std::uint32_t code = 0;
    if (!Hex4(code)) return false;
    if (code >= 0xDC00 && code <= 0xDFFF) return false;
    if (code >= 0xD800 && code <= 0xDBFF) {
      std::uint32_t low = 0;
      if (text_.substr(at_, 2) != "\\u") return false;
      at_ += 2;
      if (!Hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    }
    AppendUtf8(storage, code);
    return true;
  }

  bool Hex4(std::uint32_t& code) {
    if (text_.size() - at_ < 4) return false;
    for (int i = 0; i < 4; ++i) {
      const int digit = HexDigit(text_[at_++]);
      if (digit < 0) return false;
      code = code * 16 + static_cast<std::uint32_t>(digit);
    }
    return true;
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace

std::string FlatObject::Parse(std::string_view line) {
  count_ = 0;
  Scanner scanner(line);
  if (scanner.Next() != '{') return std::string(kNotAnObject);
  scanner.Skip();
  if (scanner.Next() == '}') {
    scanner.Skip();
    return scanner.AtEnd() ? std::string() : std::string(kNotAnObject);
  }
  while (true) {
    if (count_ == kMostFields) {
      // Built up in place: GCC 12 sees a false overlap in "text" + number (-Wrestrict).
      std::string problem = "more than ";
      problem += std::to_string(kMostFields);
      problem += " fields";
      return problem;
    }
    Field& field = fields_[count_];
    if (scanner.Next() != '"' || !scanner.String(field.key, field.keyStorage) ||
        scanner.Next() != ':') {
      return std::string(kNotAnObject);
    }
    scanner.Skip();
    bool parsed = false;
    switch (scanner.Next()) {
      case '"':
        field.kind = Kind::String;
        parsed = scanner.String(field.value, field.valueStorage);
        break;
      case 't':
      case 'f':
      case 'n':
        field.kind = Kind::Literal;
        parsed = scanner.Literal(field.value);
        break;
      case '{':
      case '[':
        return Quoted(field.key) + " holds an object or an array; a recording's lines are flat";
      default: {
        bool real = false;
        parsed = scanner.Number(field.value, real);
        field.kind = real ? Kind::Real : Kind::Integer;
      }
    }
    if (!parsed) return std::string(kNotAnObject);
    const bool repeated = std::any_of(
        begin(), end(), [&](const Field& earlier) { return SameKey(earlier.key, field.key); });
    if (repeated) return Quoted(field.key) + " appears twice";
    ++count_;
    const char after = scanner.Next();
    scanner.Skip();
    if (after == '}') return scanner.AtEnd() ? std::string() : std::string(kNotAnObject);
    if (after != ',') return std::string(kNotAnObject);
  }
}

const FlatObject::Field* FlatObject::Find(std::string_view key) const {
  const auto found =
      std::find_if(begin(), end(), [&](const Field& field) { return SameKey(field.key, key); });
  return found == end() ? nullptr : found;
}

}  // namespace cardsim::replay
