/*
 * Looks a device id up in a fixed table by linear search and returns the kind of the first match:
 * 0x7A20 gives {2, false}, while an unlisted id gives a value-initialized TCardKind.
 */
#include "IrqPanel/CardData.h"

#include <algorithm>
#include <iterator>

namespace {

struct KnownCard {
  std::uint32_t deviceId;
  TCardKind kind;
};

constexpr KnownCard kKnownCards[] = {
    {0x7A10, {1, false}}, {0x7A18, {1, false}}, {0x7A20, {2, false}}, {0x7B00, {0, true}},
    {0x7B08, {0, true}},  {0x7B10, {0, true}},  {0x7B11, {0, true}},
};

}  // namespace

TCardKind ClassifyCard(std::uint32_t deviceId) {
  const auto* known = std::find_if(std::begin(kKnownCards), std::end(kKnownCards),
                                   [&](const KnownCard& card) { return card.deviceId == deviceId; });
  return known != std::end(kKnownCards) ? known->kind : TCardKind{};
}
