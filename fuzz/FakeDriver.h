#pragma once

// The driver's operations answering from the fuzz input, for the discovery target. It answers
// in the order the panel asks and records each answer, so the target can work out what the
// panel must show from the answers alone.
//
// The input, in the order the panel asks (FuzzInput: past the end everything reads 0):
//   count          one byte c: c % 65 cards; but for c = 0xFF, when the FNV-1a hash of the
//                  whole input is below 2^32 / 64, the next four bytes (the whole 32-bit
//                  range, so some inputs reach the panel's cap), and every query then answers
//                  as past the end of the input
//   per query      result    Pick{0, 1}
//                  deviceId  Pick{the seven device IDs with a kind of their own}
//                  flags     byte: 1 writes deviceId, 2 writes base, 4 ends the name with a zero
//                  base      Pick{0, 0x80, 0xFFF, 0x1000, 0xFFFFFFFF}
//                  length    Word16 % (size given + 1): name bytes written, never more than given
//                  name      `length` bytes, any values
//                  nameSize  Pick{length + 1, 0, 1, 2, 255, 256, 257, 0x80000000, 0xFFFFFFFF}
//   per port read  Pick{0xAA55}, cut to 16 bits
// Discovery calls nothing else; any other operation aborts.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "fuzz/FuzzInput.h"

struct QueryAnswer {
  std::int32_t card = 0;
  std::uint32_t sizeGiven = 0;
  bool bufferWasZero = false;  // 256 characters given, all zero when the call came
  std::uint32_t result = 0;
  std::uint32_t base = 0;      // what the base output holds when the call returns
  std::uint32_t nameSize = 0;  // the name size returned
  std::string written;         // the bytes written at the start of the name buffer
};

struct PortRead {
  std::uint32_t port = 0;
  std::uint16_t value = 0;
};

// One per input; the operations answer from the one that exists. What it records goes with it:
// a run frees all it allocated, as the fuzzer's leak check expects.
class FakeDriver {
 public:
  explicit FakeDriver(std::span<const std::uint8_t> input);
  ~FakeDriver();
  FakeDriver(const FakeDriver&) = delete;
  FakeDriver& operator=(const FakeDriver&) = delete;

  static FakeDriver& Current();

  std::uint32_t CardCount() const { return cardCount_; }
  const std::vector<QueryAnswer>& Queries() const { return queries_; }
  const std::vector<PortRead>& PortReads() const { return portReads_; }

  // The operations' bodies.
  std::uint32_t Query(std::int32_t card, std::uint32_t* deviceId, std::uint32_t* base,
                      std::uint32_t* nameSize, char* name);
  std::uint16_t ReadPort(std::uint32_t port);

 private:
  FuzzInput input_;
  std::uint32_t cardCount_ = 0;
  std::vector<QueryAnswer> queries_;
  std::vector<PortRead> portReads_;
};
