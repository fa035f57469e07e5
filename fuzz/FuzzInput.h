#pragma once

// The fuzz input read front to back as the answers a driver gives. Past its end every read gives
// zeros, so any prefix of an input is an input too.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>

class FuzzInput {
 public:
  FuzzInput() = default;
  explicit FuzzInput(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::uint8_t Byte() { return next_ < bytes_.size() ? bytes_[next_++] : 0; }

  // Little-endian.
  std::uint16_t Word16() {
    const std::uint16_t low = Byte();
    return static_cast<std::uint16_t>(low | Byte() << 8);
  }
  std::uint32_t Word32() {
    const std::uint32_t low = Word16();
    return low | std::uint32_t{Word16()} << 16;
  }

  // One byte picks: below the number of edge values, that edge value; otherwise the next four
  // bytes, so random input still covers the whole range.
  std::uint32_t Pick(std::span<const std::uint32_t> edges) {
    const std::uint8_t choice = Byte();
    return choice < edges.size() ? edges[choice] : Word32();
  }
  std::uint32_t Pick(std::initializer_list<std::uint32_t> edges) {
    return Pick(std::span(edges.begin(), edges.size()));
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t next_ = 0;
};
