#pragma once

// The last-error codes the driver leaves behind a failed call: the system's own numbers, named
// for what they mean to a caller of the driver.

#include <cstdint>

namespace driver {

inline constexpr std::uint32_t kAlreadyPending = 1;  // the card already has a pending request
inline constexpr std::uint32_t kNoSuchCard = 20;     // a card index out of range
inline constexpr std::uint32_t kCardFailed = 31;     // the card does not answer
inline constexpr std::uint32_t kBadArgument = 87;    // a null pointer, a group count the card lacks
inline constexpr std::uint32_t kMissingOperation = 127;  // the library lacks the operation
inline constexpr std::uint32_t kAborted = 995;           // AbortRequest ended the request

}  // namespace driver
