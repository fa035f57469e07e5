#pragma once

// The field checks of one line of a recording: each value read as its kind and range, each
// field once, and no field the line's kind does not know. The first problem is kept.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "sim/files/FlatObject.h"

namespace cardsim::replay {

class LineFields {
 public:
  explicit LineFields(const FlatObject& object) : object_(object), next_(object.begin()) {}

  bool Has(std::string_view name) const { return object_.Find(name) != nullptr; }

  std::int64_t Integer(std::string_view name, std::int64_t min, std::int64_t max);
  std::int64_t Word(std::string_view name) { return Integer(name, 0, 0xFFFFFFFF); }
  // A number, or a string naming a double JSON has no number for.
  double Number(std::string_view name);
  std::string Text(std::string_view name) { return std::string(View(name)); }
  // A string, valid as long as the line.
  std::string_view View(std::string_view name);
  // Pairs of upper-case hexadecimal digits, as bytes.
  std::string Bytes(std::string_view name);
  // Every field is one of `known`.
  void OnlyThese(std::span<const std::string_view> known);

  void Fail(std::string text) {
    if (!problem_) problem_ = std::move(text);
  }
  const std::optional<std::string>& Problem() const { return problem_; }

 private:
  // Each field is read once, most often in the order the writer wrote them.
  const FlatObject::Field* Find(std::string_view name);

  const FlatObject& object_;
  const FlatObject::Field* next_;
  std::size_t read_ = 0;
  std::optional<std::string> problem_;
};

}  // namespace cardsim::replay
