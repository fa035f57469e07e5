#include "IrqPanel/CardText.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

std::string Hex(std::uint32_t value, int digits) {
  char text[16];
  const int length = std::snprintf(text, sizeof text, "%0*X", digits, static_cast<unsigned>(value));
  return std::string(text, static_cast<std::size_t>(length));
}

std::string FloatToText(double value, char decimalSeparator) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  if (value == 0) return "0";  // negative zero too

  // %G rounds to 15 significant digits before the exponent picks the form, so
  // 999999999999999.9 gives 1E+15; it drops trailing zeros.
  char printed[32];
  const int length = std::snprintf(printed, sizeof printed, "%.15G", value);
  std::string text(printed, static_cast<std::size_t>(length));
  const std::size_t exponentMark = text.find('E');
  if (exponentMark != std::string::npos) {  // E+15, E-05: E15, E-5
    text.replace(exponentMark + 1, std::string::npos,
                 std::to_string(std::atoi(text.c_str() + exponentMark + 1)));
  }
  // The C library's decimal point, whatever its locale.
  const std::size_t point = text.find_first_not_of("-0123456789E");
  if (point != std::string::npos) text[point] = decimalSeparator;
  return text;
}

std::string COSText(const TCOSData& data) {
  std::string text;
  text.reserve(data.size() * 10);
  for (const TCOSGroup& group : data) {
    text += "  " + Hex(group[0], 2) + " " + Hex(group[1], 2) + " " + Hex(group[2], 2);
  }
  return text;
}
