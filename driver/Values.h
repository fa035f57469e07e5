#pragma once

// The values of an operation's arguments and result as the trace and the recorder keep them:
// what each parameter passes in, by its role (a pointer passes in only a SizeInOut's size).

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "driver/Operations.h"

namespace driver {

struct Value {
  std::int64_t integer = 0;
  double real = 0;
};

inline constexpr std::size_t kMostParameters = 5;
using Values = std::array<Value, kMostParameters>;

template <class T>
Value ValueOf(T value) {
  if constexpr (std::is_floating_point_v<T>) {
    return {0, value};
  } else {
    return {static_cast<std::int64_t>(value), 0};
  }
}

template <class T>
Value InputOf(Role role, T argument) {
  if constexpr (std::is_pointer_v<T>) {
    if (role != Role::SizeInOut || argument == nullptr) return {};
    return ValueOf(*argument);
  } else {
    return ValueOf(argument);
  }
}

template <class Operation, class... Arguments>
Values InputsOf(Arguments... arguments) {
  static_assert(sizeof...(Arguments) == Operation::kParameters.size());
  Values values{};
  std::size_t index = 0;
  ((values[index] = InputOf(Operation::kParameters[index].role, arguments), ++index), ...);
  return values;
}

}  // namespace driver
