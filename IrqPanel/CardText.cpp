#include "IrqPanel/CardText.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

std::string Hex(std::uint32_t value, int digits) {
  char text[16];
  const int length = std::snprintf(text, sizeof text, "%0*X", digits, static_cast<unsigned>(value));
  return std::string(text, static_cast<std::size_t>(length));
}

std::string FloatToText(double value, char decimalSeparator) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  if (value == 0) return "0";

  // Rounded to 15 significant digits first: the rounded exponent decides the form, so
  // 999999999999999.9 becomes 1E15.
  char scientific[32];
  const auto end =
      std::to_chars(scientific, scientific + sizeof scientific, value,
                    std::chars_format::scientific, 14)
          .ptr;
  const std::string_view text(scientific, static_cast<std::size_t>(end - scientific));
  const bool negative = text.front() == '-';
  const std::size_t mantissaStart = negative ? 1 : 0;
  const std::size_t exponentMark = text.find('e');
  std::string digits;
  for (const char c : text.substr(mantissaStart, exponentMark - mantissaStart)) {
    if (c != '.') digits.push_back(c);
  }
  digits.erase(digits.find_last_not_of('0') + 1);
  const int exponent = std::atoi(std::string(text.substr(exponentMark + 1)).c_str());

  std::string result = negative ? "-" : "";
  if (exponent < -4 || exponent >= 15) {
    result += digits.front();
    if (digits.size() > 1) result += decimalSeparator + digits.substr(1);
    return result + "E" + std::to_string(exponent);
  }
  if (exponent < 0) {
    return result + "0" + decimalSeparator + std::string(static_cast<std::size_t>(-exponent - 1), '0') +
           digits;
  }
  const auto integerDigits = static_cast<std::size_t>(exponent) + 1;
  if (digits.size() <= integerDigits) return result + digits + std::string(integerDigits - digits.size(), '0');
  return result + digits.substr(0, integerDigits) + decimalSeparator + digits.substr(integerDigits);
}

std::string COSText(const TCOSData& data) {
  std::string text;
  text.reserve(data.size() * 10);
  for (const TCOSGroup& group : data) {
    text += "  " + Hex(group[0], 2) + " " + Hex(group[1], 2) + " " + Hex(group[2], 2);
  }
  return text;
}
