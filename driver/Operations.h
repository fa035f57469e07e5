#pragma once

// Every operation of the driver, once: its library, name, result type, whether it blocks, and
// its parameters as (ABI type, ABI name, role). The bank's exports, its call trace, the
// recorder's forwarding and the recording's field names are all made from this list, so they
// cannot drift apart; TALWDM.h, KEVRA32.h and the .def files stay plain and are checked
// against it.
//
// DRIVER_OPERATIONS(X) expands X(library, name, result, call, parameters...) for each one.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>

#include "driver/DriverCall.h"
#include "driver/KEVRA32.h"
#include "driver/TALWDM.h"

// clang-format off
#define DRIVER_OPERATIONS(X)                                                                   \
  X(TALWDM, GetNumCards, std::uint32_t, Returns)                                               \
  X(TALWDM, QueryCardInfo, std::uint32_t, Returns, (std::int32_t, card, Card),                 \
    (std::uint32_t*, deviceId, Out), (std::uint32_t*, base, Out),                              \
    (std::uint32_t*, nameSize, SizeInOut), (char*, name, NameBytes))                           \
  X(TALWDM, WaitForIRQ, std::uint32_t, Waits, (std::int32_t, card, Card))                      \
  X(TALWDM, COSWaitForIRQ, std::uint32_t, Waits, (std::int32_t, card, Card),                   \
    (std::uint32_t, groups, Groups), (std::uint8_t*, data, GroupBytes))                        \
  X(TALWDM, AbortRequest, std::uint32_t, Returns, (std::int32_t, card, Card))                  \
  X(TALWDM, WDGInit, std::uint32_t, Returns, (std::int32_t, card, Card))                       \
  X(TALWDM, WDGHandleIRQ, std::uint32_t, Returns, (std::int32_t, card, Card),                  \
    (std::uint32_t, action, Number))                                                           \
  X(TALWDM, WDGSetTimeout, double, Returns, (std::int32_t, card, Card),                        \
    (double, time, Real), (double, clockRate, Real))                                           \
  X(TALWDM, WDGSetResetDuration, double, Returns, (std::int32_t, card, Card),                  \
    (double, duration, Real), (double, clockRate, Real))                                       \
  X(TALWDM, WDGStart, std::uint32_t, Returns, (std::int32_t, card, Card))                      \
  X(TALWDM, WDGStop, std::uint32_t, Returns, (std::int32_t, card, Card))                       \
  X(TALWDM, WDGPet, std::uint32_t, Returns, (std::int32_t, card, Card))                        \
  X(TALWDM, WDGReadTemp, double, Returns, (std::int32_t, card, Card))                          \
  X(TALWDM, WDGReadStatus, std::uint32_t, Returns, (std::int32_t, card, Card))                 \
  X(TALWDM, EmergencyReboot, std::uint32_t, Returns)                                           \
  X(KEVRA32, InPortB, std::uint16_t, Returns, (std::uint32_t, port, Port))                     \
  X(KEVRA32, OutPortB, void, Returns, (std::uint32_t, port, Port), (std::uint8_t, value, Byte))
// clang-format on

// DRIVER_EACH(F, (a...), (b...), ...) is F(a...), F(b...), ... for up to five parameters.
#define DRIVER_EACH(F, ...) __VA_OPT__(DRIVER_EACH_PICK(__VA_ARGS__, 5, 4, 3, 2, 1)(F, __VA_ARGS__))
#define DRIVER_EACH_PICK(a, b, c, d, e, count, ...) DRIVER_EACH_##count
#define DRIVER_EACH_1(F, a) F a
#define DRIVER_EACH_2(F, a, ...) F a, DRIVER_EACH_1(F, __VA_ARGS__)
#define DRIVER_EACH_3(F, a, ...) F a, DRIVER_EACH_2(F, __VA_ARGS__)
#define DRIVER_EACH_4(F, a, ...) F a, DRIVER_EACH_3(F, __VA_ARGS__)
#define DRIVER_EACH_5(F, a, ...) F a, DRIVER_EACH_4(F, __VA_ARGS__)

// An operation's parameter list as a definition writes it, and its arguments as a call does.
#define DRIVER_PARAMETER(type, name, role) type name
#define DRIVER_ARGUMENT(type, name, role) name
#define DRIVER_PARAMETERS(...) DRIVER_EACH(DRIVER_PARAMETER, __VA_ARGS__)
#define DRIVER_ARGUMENTS(...) DRIVER_EACH(DRIVER_ARGUMENT, __VA_ARGS__)

namespace driver {

enum class Library { TALWDM, KEVRA32 };

// How a call ends: at once, or when something happens on the card (a failed one leaves its
// reason in the last error).
enum class Call { Returns, Waits };

// What the operation does with a parameter, which decides how it is shown and recorded.
enum class Role {
  Card,        // a card index passed in
  Number,      // an unsigned value passed in
  Groups,      // the change-of-state group count, which sizes the GroupBytes buffer
  Real,        // a double passed in
  Port,        // a port number passed in
  Byte,        // a byte passed in
  Out,         // a number the call writes
  SizeInOut,   // a buffer size passed in, a length written back
  NameBytes,   // the name buffer, sized by the SizeInOut parameter
  GroupBytes,  // the change-of-state bytes written back, Groups × 3
};

struct Parameter {
  std::string_view name;
  Role role;
};

template <class... P>
constexpr std::array<Parameter, sizeof...(P)> Parameters(P... parameters) {
  return {parameters...};
}

// One type an operation, operations::WaitForIRQ and so on, checked against its declaration.
namespace operations {
// Each operation's place in the list (kWaitForIRQ, ...), its kIndex, and their count.
#define DRIVER_INDEX(library, operation, ...) k##operation,
enum Index : std::size_t { DRIVER_OPERATIONS(DRIVER_INDEX) kCount };
#undef DRIVER_INDEX
#define DRIVER_DESCRIBE_PARAMETER(type, name, role) \
  Parameter { #name, Role::role }
#define DRIVER_PARAMETER_TYPE(type, name, role) type
#define DRIVER_DESCRIBE(library, operation, result, call, ...)                              \
  struct operation {                                                                        \
    static constexpr Library kLibrary = Library::library;                                   \
    static constexpr std::string_view kName = #operation;                                   \
    static constexpr std::size_t kIndex = k##operation;                                     \
    static constexpr Call kCall = Call::call;                                               \
    using Result = result;                                                                  \
    using Function = result(DRIVER_CALL*)(DRIVER_EACH(DRIVER_PARAMETER_TYPE, __VA_ARGS__)); \
    static constexpr auto kParameters =                                                     \
        Parameters(DRIVER_EACH(DRIVER_DESCRIBE_PARAMETER, __VA_ARGS__));                    \
  };                                                                                        \
  static_assert(std::is_same_v<operation::Function, decltype(&::operation)>,                \
                #operation " is declared otherwise than it is described");
DRIVER_OPERATIONS(DRIVER_DESCRIBE)
#undef DRIVER_DESCRIBE
#undef DRIVER_PARAMETER_TYPE
#undef DRIVER_DESCRIBE_PARAMETER
}  // namespace operations

enum class ResultKind { None, Integer, Real };

template <class Result>
constexpr ResultKind ResultKindOf() {
  if constexpr (std::is_void_v<Result>) return ResultKind::None;
  if constexpr (std::is_floating_point_v<Result>) return ResultKind::Real;
  return ResultKind::Integer;
}

// An operation as code that does not know its type at compile time sees it.
struct Description {
  Library library;
  std::string_view name;
  Call call;
  ResultKind result;
  std::span<const Parameter> parameters;
};

template <class Operation>
constexpr Description DescriptionOf() {
  return {Operation::kLibrary, Operation::kName, Operation::kCall,
          ResultKindOf<typename Operation::Result>(), Operation::kParameters};
}

// Every operation, in the list's order: the one table of them.
#define DRIVER_DESCRIPTION_OF(library, operation, ...) DescriptionOf<operations::operation>(),
inline constexpr Description kOperations[] = {DRIVER_OPERATIONS(DRIVER_DESCRIPTION_OF)};
#undef DRIVER_DESCRIPTION_OF
static_assert(std::size(kOperations) == operations::kCount);

// An operation's entry in the table, which every event and trace entry of it points to.
template <class Operation>
inline constexpr const Description& kDescription = kOperations[Operation::kIndex];

// Where an operation stands in the table: every description of one is its entry there.
constexpr std::size_t IndexOf(const Description& operation) {
  return static_cast<std::size_t>(&operation - kOperations);
}

// Where Operation's parameter `name` stands, found at compile time: a name it does not have
// reads past its parameters, which is no constant, and does not compile.
template <class Operation>
consteval std::size_t ParameterIndex(std::string_view name) {
  std::size_t index = 0;
  while (Operation::kParameters[index].name != name) ++index;
  return index;
}

}  // namespace driver
