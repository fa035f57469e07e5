#include "IrqPanel/CardWorkers.h"

#include <mutex>

TCardWorkers::TCardWorkers(std::size_t cards) : cards_(cards) {}

TCardWorkers::Workers* TCardWorkers::WorkersOf(int card) {
  return card >= 0 && static_cast<std::size_t>(card) < cards_.size()
             ? &cards_[static_cast<std::size_t>(card)]
             : nullptr;
}

std::uint32_t TCardWorkers::Started(int card) {
  const std::lock_guard lock(mutex_);
  Workers* workers = WorkersOf(card);
  if (workers == nullptr) return 0;
  ++workers->running;
  return workers->abortRound;
}

bool TCardWorkers::MayWait(int card, std::uint32_t abortRound) {
  const std::lock_guard lock(mutex_);
  const Workers* workers = WorkersOf(card);
  return workers == nullptr || workers->abortRound == abortRound;
}

bool TCardWorkers::Abort(int card) {
  const std::lock_guard lock(mutex_);
  Workers* workers = WorkersOf(card);
  if (workers == nullptr || workers->running <= 0) return false;
  *workers = {workers->abortRound + 1, 0};
  return true;
}

void TCardWorkers::WaitEnded(int card, std::uint32_t abortRound) {
  const std::lock_guard lock(mutex_);
  Workers* workers = WorkersOf(card);
  if (workers != nullptr && workers->abortRound == abortRound) --workers->running;
}
