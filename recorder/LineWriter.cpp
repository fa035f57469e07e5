#include "recorder/LineWriter.h"

#include <charconv>

#include "recording/Format.h"

namespace recorder {

namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

}  // namespace

LineWriter::LineWriter(std::span<char> buffer) : buffer_(buffer) { Put('{'); }

void LineWriter::Put(char c) {
  if (length_ < buffer_.size()) {
    buffer_[length_++] = c;
  } else {
    fits_ = false;
  }
}

void LineWriter::Put(std::string_view text) {
  if (text.size() > buffer_.size() - length_) {
    fits_ = false;
    length_ = buffer_.size();
    return;
  }
  text.copy(buffer_.data() + length_, text.size());
  length_ += text.size();
}

void LineWriter::Name(std::string_view name) {
  if (length_ > 1) Put(',');
  Put('"');
  Put(name);
  Put("\":");
}

void LineWriter::Integer(std::string_view name, std::int64_t value) {
  Name(name);
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  Put(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

void LineWriter::Real(std::string_view name, double value) {
  Name(name);
  if (const auto word = recording::NonFiniteWord(value)) {
    Put('"');
    Put(*word);
    Put('"');
    return;
  }
  char digits[32];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  const std::string_view text(digits, static_cast<std::size_t>(end - digits));
  Put(text);
  // A whole number keeps its point, so that it reads back as a real.
  if (text.find_first_of(".e") == std::string_view::npos) Put(".0");
}

void LineWriter::Text(std::string_view name, std::string_view text) {
  Name(name);
  Put('"');
  const std::size_t start = length_;
  // A character is at most four bytes, a byte escaped six.
  constexpr std::size_t kRoom = kLongestText - kClipped.size() - 6;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte & 0xC0) != 0x80 && length_ - start > kRoom) {
      Put(kClipped);
      break;
    }
    switch (c) {
      case '"':
        Put("\\\"");
        break;
      case '\\':
        Put("\\\\");
        break;
      case '\n':
        Put("\\n");
        break;
      case '\r':
        Put("\\r");
        break;
      case '\t':
        Put("\\t");
        break;
      default:
        if (byte < 0x20) {
          Put("\\u00");
          Put(kDigits[byte >> 4]);
          Put(kDigits[byte & 0xF]);
        } else {
          Put(c);
        }
    }
  }
  Put('"');
}

void LineWriter::Hex(std::string_view name, std::string_view bytes) {
  Name(name);
  Put('"');
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    Put(kDigits[byte >> 4]);
    Put(kDigits[byte & 0xF]);
  }
  Put('"');
}

std::size_t LineWriter::Finish() {
  Put("}\n");
  return fits_ ? length_ : 0;
}

}  // namespace recorder
