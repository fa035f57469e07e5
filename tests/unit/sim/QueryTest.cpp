/*
 * Tests the card query's handling of its output arguments: how much of the name is copied, which
 * size comes back, and that a failed call leaves its outputs alone. Buffers and variables are
 * filled with marker values before each call, so that a stray write shows. The fixture appends a
 * card whose query fails to the mixed bank, which keeps the numbers of the other cards.
 */
#include <array>
#include <cstdint>
#include <string>

#include "tests/unit/sim/SimTest.h"

namespace {

constexpr int kSilentCard = 4;  // after the mixed bank: a card that fails its query

class QueryTest : public SimTest {
 protected:
  void SetUp() override { Load(kMixedBank + Card(0x7B00, 0x320, "Silent", "query_fails = true")); }
};

TEST_F(QueryTest, TheNameFillsAtMostTheGivenSizeAndTheSizeComesBackWithTheTerminator) {
  struct Case {
    std::uint32_t size;
    std::string expected;  // the 12 buffer bytes afterwards; '#' is untouched
  };
  // Built by length, since a zero byte in a plain literal would end the string there.
  const std::string zero(1, '\0');
  const Case cases[] = {
      {0, "############"},
      {1, zero + "###########"},
      {5, "COS " + zero + "#######"},
      {7, "COS Tw" + zero + "#####"},   // one short of the name and its terminator
      {8, "COS Two" + zero + "####"},   // exactly the name and its terminator
      {12, "COS Two" + zero + "####"},  // larger: nothing past the terminator
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    std::string buffer(12, '#');
    std::uint32_t deviceId = 0;
    std::uint32_t base = 0;
    std::uint32_t nameSize = c.size;
    EXPECT_EQ(QueryCardInfo(kCOSTwoCard, &deviceId, &base, &nameSize, buffer.data()), 1U);
    EXPECT_EQ(buffer, c.expected);
    // The size that comes back is what the whole name needs, seven letters and the terminator,
    // however little the caller offered. A caller can thus ask again with enough room.
    EXPECT_EQ(nameSize, 8U);
    EXPECT_EQ(deviceId, 0x7A20U);
    EXPECT_EQ(base, 0x2C0U);
  }
  std::uint32_t deviceId = 0;
  std::uint32_t base = 0;
  std::uint32_t nameSize = 0;
  // With a size of 0 the name pointer is not needed. The same null pointer with a size of 4 is
  // error 87, as the next test shows.
  EXPECT_EQ(QueryCardInfo(kCOSTwoCard, &deviceId, &base, &nameSize, nullptr), 1U)
      << "no buffer of size 0";
  EXPECT_EQ(nameSize, 8U);
}

TEST_F(QueryTest, AFailedQueryWritesNothing) {
  struct Case {
    const char* what;
    int card;
    bool nullDeviceId, nullBase, nullNameSize, nullName;
    std::uint32_t error;
  };
  const Case cases[] = {
      {"card past the last", kSilentCard + 1, false, false, false, false, 20},
      {"negative card", -1, false, false, false, false, 20},
      {"no device ID", kCOSTwoCard, true, false, false, false, 87},
      {"no base", kCOSTwoCard, false, true, false, false, 87},
      {"no name size", kCOSTwoCard, false, false, true, false, 87},
      {"no name buffer for a size of 4", kCOSTwoCard, false, false, false, true, 87},
      {"a card that fails its query", kSilentCard, false, false, false, false, 31},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::uint32_t deviceId = 0xDEAD;
    std::uint32_t base = 0xBEEF;
    std::uint32_t nameSize = 4;
    std::array<char, 4> name{'#', '#', '#', '#'};
    // Cleared first, so that an error left by the row before cannot pass for this one's.
    SetLastError(0);
    EXPECT_EQ(
        QueryCardInfo(c.card, c.nullDeviceId ? nullptr : &deviceId, c.nullBase ? nullptr : &base,
                      c.nullNameSize ? nullptr : &nameSize, c.nullName ? nullptr : name.data()),
        0U);
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_EQ(deviceId, 0xDEADU);
    EXPECT_EQ(base, 0xBEEFU);
    EXPECT_EQ(nameSize, 4U);
    EXPECT_EQ(name, (std::array<char, 4>{'#', '#', '#', '#'}));
  }
  EXPECT_EQ(GetNumCards(), 5U);
}

}  // namespace
