#include "sim/files/LineFields.h"

#include <algorithm>
#include <charconv>
#include <system_error>

#include "recording/Format.h"
#include "sim/files/Words.h"

namespace cardsim::replay {

using Kind = FlatObject::Kind;

std::int64_t LineFields::Integer(std::string_view name, std::int64_t min, std::int64_t max) {
  const FlatObject::Field* field = Find(name);
  if (field == nullptr) return 0;
  std::int64_t value = 0;
  const std::string_view text = field->value;
  const bool parsed =
      field->kind == Kind::Integer &&
      std::from_chars(text.data(), text.data() + text.size(), value).ec == std::errc();
  if (field->kind != Kind::Integer) {
    Fail(Quoted(name) + " must be an integer");
  } else if (!parsed || value < min || value > max) {
    Fail(Quoted(name) + " is outside " + std::to_string(min) + ".." + std::to_string(max));
  } else {
    return value;
  }
  return 0;
}

double LineFields::Number(std::string_view name) {
  const FlatObject::Field* field = Find(name);
  if (field == nullptr) return 0;
  const std::string_view text = field->value;
  if (field->kind == Kind::String) {
    if (const std::optional<double> value = recording::NonFiniteValue(text)) return *value;
  } else if (field->kind == Kind::Integer || field->kind == Kind::Real) {
    double value = 0;
    if (std::from_chars(text.data(), text.data() + text.size(), value).ec == std::errc())
      return value;
  }
  Fail(Quoted(name) + " must be a number, or \"" + std::string(recording::kNotANumber) + "\", \"" +
       std::string(recording::kInfinity) + "\" or \"" + std::string(recording::kMinusInfinity) +
       "\"");
  return 0;
}

std::string_view LineFields::View(std::string_view name) {
  const FlatObject::Field* field = Find(name);
  if (field == nullptr) return {};
  if (field->kind != Kind::String) {
    Fail(Quoted(name) + " must be a string");
    return {};
  }
  return field->value;
}

std::string LineFields::Bytes(std::string_view name) {
  const FlatObject::Field* field = Find(name);
  std::string bytes;
  if (field == nullptr) return bytes;
  const std::string_view text = field->value;
  const auto digit = [](char c) { return c >= 'A' ? c - 'A' + 10 : c - '0'; };
  const bool hex = field->kind == Kind::String && text.size() % 2 == 0 &&
                   std::all_of(text.begin(), text.end(), [](char c) {
                     return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
                   });
  if (!hex) {
    Fail(Quoted(name) + " must be pairs of upper-case hexadecimal digits");
    return bytes;
  }
  bytes.resize(text.size() / 2);
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<char>(digit(text[2 * i]) * 16 + digit(text[2 * i + 1]));
  return bytes;
}

void LineFields::OnlyThese(std::span<const std::string_view> known) {
  // Each field read was one of them, and each was read once.
  if (problem_ || read_ == object_.size()) return;
  for (const FlatObject::Field& field : object_) {
    if (std::none_of(known.begin(), known.end(),
                     [&](std::string_view name) { return FlatObject::SameKey(name, field.key); })) {
      Fail("unknown field " + Quoted(field.key));
      return;
    }
  }
}

const FlatObject::Field* LineFields::Find(std::string_view name) {
  if (problem_) return nullptr;
  const FlatObject::Field* field =
      next_ != object_.end() && FlatObject::SameKey(next_->key, name) ? next_ : object_.Find(name);
  if (field == nullptr) {
    Fail("the line needs " + Quoted(name));
    return nullptr;
  }
  next_ = field + 1;
  ++read_;
  return field;
}

}  // namespace cardsim::replay
