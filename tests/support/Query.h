#pragma once

// One QueryCardInfo call with a name buffer of its own, and what it answered.

#include <cstdint>
#include <string>

#include "driver/TALWDM.h"

struct CardInfo {
  bool answered = false;  // the call returned nonzero
  std::uint32_t deviceId = 0;
  std::uint32_t base = 0;
  std::uint32_t nameSize = 0;  // as the call left it
  std::string name;            // up to its terminator, or the whole buffer without one
};

// Asks the bank about `card` with a buffer of `bufferSize` bytes, each '#' before the call so that
// a missing terminator shows. Nothing runs after a failed call, so its last error stays.
inline CardInfo QueryCardInfoOf(std::int32_t card, std::uint32_t bufferSize = 256) {
  CardInfo info;
  std::string buffer(bufferSize, '#');
  info.nameSize = bufferSize;
  info.answered =
      QueryCardInfo(card, &info.deviceId, &info.base, &info.nameSize, buffer.data()) != 0;
  if (info.answered) info.name = buffer.substr(0, buffer.find('\0'));
  return info;
}
