#pragma once

// How the panel writes driver values as text.

#include <cstdint>
#include <string>

#include "IrqPanel/CardData.h"

// Upper-case hexadecimal, zero-padded to at least `digits` digits.
std::string Hex(std::uint32_t value, int digits);

// A double as the temperature label shows it: up to 15 significant digits, no trailing zeros,
// plain form for 0 and for magnitudes from 1E-4 up to below 1E15, otherwise scientific (1E-5).
std::string FloatToText(double value, char decimalSeparator);

// The change-of-state label: each group as two spaces and its three bytes in hexadecimal.
std::string COSText(const TCOSData& data);
