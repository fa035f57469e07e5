#pragma once

// The query of one card at discovery: what the card list shows for it, and its record.

#include <cstdint>
#include <string>

#include "IrqPanel/CardData.h"

struct TCardQuery {
  std::string entry;  // the card list's entry
  // Base, kind, change-of-state bytes and help text; all zero, with an empty log, when the
  // driver failed the query.
  TCardData record;
};

// Asks the driver about card `index`, with a name buffer of its own.
TCardQuery QueryCard(std::int32_t index);
