/*
 * Counts workers per card in atomics, so Inside needs no lock; each Enter needs its own Leave, or
 * the card keeps reading as occupied.
 */
#include "IrqPanel/DriverWaits.h"

TDriverWaits::TDriverWaits(std::size_t cards)
    : cards_(cards), counts_(std::make_unique<std::atomic<int>[]>(cards)) {}

std::atomic<int>* TDriverWaits::CountOf(int card) const {
  return card >= 0 && static_cast<std::size_t>(card) < cards_ ? &counts_[static_cast<std::size_t>(card)]
                                                              : nullptr;
}

void TDriverWaits::Enter(int card) {
  if (std::atomic<int>* count = CountOf(card)) count->fetch_add(1);
}

void TDriverWaits::Leave(int card) {
  // With two workers on a card, one leaving still keeps Inside true.
  if (std::atomic<int>* count = CountOf(card)) count->fetch_sub(1);
}

bool TDriverWaits::Inside(int card) const {
  const std::atomic<int>* count = CountOf(card);
  return count != nullptr && count->load() > 0;
}
