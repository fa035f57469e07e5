/*
 * Checks the text helpers behind the panel's numbers: hexadecimal values, floating-point values
 * and change-of-state bytes. Each test compares exact strings, so spacing, padding and letter case
 * count.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "IrqPanel/CardText.h"

namespace {

// The digit count is a minimum: 0x80 gains a zero, while 0xABCDE keeps all five digits though
// three were asked.
TEST(HexTest, PadsToTheDigitsAsked) {
  EXPECT_EQ(Hex(0x2C0, 3), "2C0");
  EXPECT_EQ(Hex(0x80, 3), "080");
  EXPECT_EQ(Hex(0, 3), "000");
  EXPECT_EQ(Hex(0xABCDE, 3), "ABCDE");
  EXPECT_EQ(Hex(0xFFFFFFFF, 2), "FFFFFFFF");
}

TEST(FloatToTextTest, FollowsTheTemperatureRule) {
  struct Case {
    double value;
    const char* text;
  };
  // Values are rounded to 15 significant digits before the notation is chosen. So
  // 999999999999999.9 becomes 1E15, and the double just below 0.0001 still prints as 0.0001, while
  // 0.000099999 takes an exponent.
  const Case cases[] = {
      {0.0, "0"},
      {-0.0, "0"},
      {25.5, "25.5"},
      {40.0, "40"},
      {-40.0, "-40"},
      {-12.25, "-12.25"},
      {0.1, "0.1"},
      {1.0 / 3.0, "0.333333333333333"},
      {2.0 / 3.0, "0.666666666666667"},
      {123456789012345.0, "123456789012345"},
      {1234567890123456.0, "1.23456789012346E15"},
      {999999999999999.0, "999999999999999"},
      {999999999999999.9, "1E15"},  // rounds to 15 digits first
      {1e15, "1E15"},
      {-1e15, "-1E15"},
      {1e20, "1E20"},
      {1.5e300, "1.5E300"},
      {0.0001, "0.0001"},
      {-0.0001, "-0.0001"},
      {0.000123, "0.000123"},
      {0.00001, "1E-5"},
      {0.000099999, "9.9999E-5"},
      {std::nextafter(0.0001, 0.0), "0.0001"},
      {-2.5e-7, "-2.5E-7"},
      {std::numeric_limits<double>::denorm_min(), "4.94065645841247E-324"},
      {std::numeric_limits<double>::infinity(), "INF"},
      {-std::numeric_limits<double>::infinity(), "-INF"},
      {std::nan(""), "NAN"},
  };
  for (const Case& c : cases) EXPECT_EQ(FloatToText(c.value, '.'), c.text) << c.value;
  EXPECT_EQ(FloatToText(-0.00012, ','), "-0,00012");
  EXPECT_EQ(FloatToText(1.25e-9, ','), "1,25E-9");
}

TEST(COSTextTest, EachGroupIsTwoSpacesAndThreeBytes) {
  EXPECT_EQ(COSText({}), "");
  EXPECT_EQ(COSText({{0x12, 0x34, 0x56}}), "  12 34 56");
  EXPECT_EQ(COSText({{0, 0, 0}, {0xAB, 0x0C, 0xFF}}), "  00 00 00  AB 0C FF");
}

}  // namespace
