#include "IrqPanel/CardWorkers.h"

#include <algorithm>
#include <mutex>

#include "driver/Errors.h"
#include "driver/TALWDM.h"

TCardWorkers::TCardWorkers(std::size_t cards) : cards_(cards) {}

TCardWorkers::CardState* TCardWorkers::StateOf(int card) {
  return card >= 0 && static_cast<std::size_t>(card) < cards_.size()
             ? &cards_[static_cast<std::size_t>(card)]
             : nullptr;
}

const TCardWorkers::CardState* TCardWorkers::StateOf(int card) const {
  return const_cast<TCardWorkers*>(this)->StateOf(card);
}

TCardWorkers::Worker* TCardWorkers::Find(CardState& state, std::uint64_t worker) {
  const auto found = std::ranges::find(state.workers, worker, &Worker::id);
  return found != state.workers.end() ? &*found : nullptr;
}

std::uint64_t TCardWorkers::Started(int card) {
  CardState* state = StateOf(card);
  if (state == nullptr) return 0;
  const std::uint64_t id = ++lastId_;
  const std::lock_guard lock(state->mutex);
  state->workers.push_back(Worker{id, Phase::Ready, false, false, std::nullopt});
  return id;
}

std::vector<TAbortAnswer> TCardWorkers::Abort(int card) {
  CardState* state = StateOf(card);
  if (state == nullptr) {
    return {AbortRequest(card) != 0 ? TAbortAnswer::Aborting : TAbortAnswer::NothingToAbort};
  }
  // Under the card's lock, so that no worker passes its look or comes back from the driver
  // between what the driver answers and what this click makes of it.
  const std::lock_guard lock(state->mutex);
  const bool aborted = AbortRequest(card) != 0;
  // A click that ends a pending wait cannot tell whose: the workers past their look. When an
  // earlier click counts on one of their ends already, that end may be the one this wait's is,
  // and this click counts on another worker past its look, if there is one.
  const bool earlierCounts = std::ranges::any_of(state->workers, [](const Worker& worker) {
    return worker.phase == Phase::Waiting && worker.endCounted;
  });
  bool stopsAtItsLook = false;
  for (Worker& worker : state->workers) {
    if (worker.phase == Phase::Ending || worker.abortOwed) continue;
    worker.abortOwed = true;
    if (worker.phase == Phase::Ready) stopsAtItsLook = true;
  }
  if (aborted && !earlierCounts) {
    for (Worker& worker : state->workers) {
      if (worker.phase == Phase::Waiting) worker.endCounted = true;
    }
    state->answers.push_back({TAbortAnswer::Aborting});
  } else if (stopsAtItsLook) {
    state->answers.push_back({TAbortAnswer::Aborting});
  } else if (Worker* pastItsLook = UncountedPastItsLook(*state)) {
    pastItsLook->endCounted = true;
    state->answers.push_back({TAbortAnswer::Aborting, pastItsLook->id});
  } else {
    state->answers.push_back({TAbortAnswer::NothingToAbort});
  }
  // Every worker past its look is owed this click's abort now: the workers that come later end
  // the owing as they start.
  const bool owed = std::ranges::any_of(state->workers, [](const Worker& worker) {
    return worker.phase == Phase::Waiting && worker.abortOwed;
  });
  state->reabortsLeft = owed ? kReaborts : 0;
  return TakeDecided(*state);
}

bool TCardWorkers::ReabortDue(const CardState& state) {
  if (state.reabortsLeft == 0) return false;
  // Each try that ended an owed wait stands for one of these until its worker is back.
  const auto owed = std::ranges::count_if(state.workers, [](const Worker& worker) {
    return worker.phase == Phase::Waiting && worker.abortOwed;
  });
  return owed > state.reabortsLanded;
}

bool TCardWorkers::ReabortDue() const {
  return std::ranges::any_of(cards_, [](const CardState& state) {
    const std::lock_guard lock(state.mutex);
    return ReabortDue(state);
  });
}

void TCardWorkers::TryAgain(CardState& state, int card) {
  if (AbortRequest(card) != 0) ++state.reabortsLanded;
}

std::vector<TAbortAnswer> TCardWorkers::Reabort(int card) {
  CardState* state = StateOf(card);
  if (state == nullptr) return {};
  const std::lock_guard lock(state->mutex);
  if (!ReabortDue(*state)) return {};
  TryAgain(*state, card);
  if (--state->reabortsLeft == 0) EndOwing(*state);
  return TakeDecided(*state);
}

std::vector<TAbortAnswer> TCardWorkers::Asked(int card) {
  CardState* state = StateOf(card);
  if (state == nullptr) return {};
  const std::lock_guard lock(state->mutex);
  if (ReabortDue(*state)) TryAgain(*state, card);
  EndOwing(*state);
  return TakeDecided(*state);
}

void TCardWorkers::EndOwing(CardState& state) {
  // The workers back from the driver first: one refused may hand its answer on to one still
  // past its look.
  for (const Worker& worker : state.workers) {
    if (worker.phase != Phase::Waiting) Decide(state, worker);
  }
  int landed = state.reabortsLanded;
  for (Answer& answer : state.answers) {
    if (answer.awaits == 0) continue;
    answer = {landed > 0 ? TAbortAnswer::Aborting : TAbortAnswer::NothingToAbort};
    if (landed > 0) --landed;
  }
  for (Worker& worker : state.workers) {
    if (worker.phase != Phase::Waiting) continue;
    worker.abortOwed = false;
    worker.endCounted = false;
  }
  state.reabortsLeft = 0;
}

bool TCardWorkers::Waiting(int card) const {
  const CardState* state = StateOf(card);
  if (state == nullptr) return false;
  const std::lock_guard lock(state->mutex);
  return std::ranges::any_of(state->workers,
                             [](const Worker& worker) { return worker.phase == Phase::Waiting; });
}

void TCardWorkers::Decide(CardState& state, const Worker& worker) {
  for (Answer& answer : state.answers) {
    if (answer.awaits != worker.id) continue;
    if (!worker.error.has_value() || *worker.error == driver::kAborted) {
      answer = {TAbortAnswer::Aborting};
    } else if (Worker* other = UncountedPastItsLook(state)) {
      // Another worker the click stopped may be the one whose wait it ends: the driver refused
      // this one's because that one's was pending.
      other->endCounted = true;
      answer.awaits = other->id;
    } else {
      answer = {TAbortAnswer::NothingToAbort};
    }
  }
}

TCardWorkers::Worker* TCardWorkers::UncountedPastItsLook(CardState& state) {
  const auto found = std::ranges::find_if(state.workers, [](const Worker& worker) {
    return worker.phase == Phase::Waiting && worker.abortOwed && !worker.endCounted;
  });
  return found != state.workers.end() ? &*found : nullptr;
}

std::vector<TAbortAnswer> TCardWorkers::TakeDecided(CardState& state) {
  std::vector<TAbortAnswer> decided;
  for (const Answer& answer : state.answers) {
    if (answer.awaits == 0) decided.push_back(answer.answer);
  }
  std::erase_if(state.answers, [](const Answer& answer) { return answer.awaits == 0; });
  return decided;
}

std::vector<TAbortAnswer> TCardWorkers::Answers(int card, std::uint64_t worker) {
  CardState* state = StateOf(card);
  if (state == nullptr) return {};
  const std::lock_guard lock(state->mutex);
  if (const Worker* found = Find(*state, worker)) Decide(*state, *found);
  return TakeDecided(*state);
}

bool TCardWorkers::BeginWait(int card, std::uint64_t worker) {
  CardState* state = StateOf(card);
  if (state == nullptr) return true;
  const std::lock_guard lock(state->mutex);
  Worker* found = Find(*state, worker);
  if (found == nullptr) return true;
  if (found->abortOwed) {
    found->phase = Phase::Ending;
    found->error = driver::kAborted;
    return false;
  }
  found->phase = Phase::Waiting;
  return true;
}

void TCardWorkers::WaitReturned(int card, std::uint64_t worker,
                                std::optional<std::uint32_t> error) {
  CardState* state = StateOf(card);
  if (state == nullptr) return;
  const std::lock_guard lock(state->mutex);
  Worker* found = Find(*state, worker);
  if (found == nullptr) return;
  if (found->phase == Phase::Waiting && error == driver::kAborted && state->reabortsLanded > 0) {
    --state->reabortsLanded;
  }
  found->phase = error.has_value() ? Phase::Ending : Phase::Ready;
  found->error = error;
}

void TCardWorkers::Ended(int card, std::uint64_t worker) {
  CardState* state = StateOf(card);
  if (state == nullptr) return;
  const std::lock_guard lock(state->mutex);
  Worker* found = Find(*state, worker);
  if (found == nullptr) return;
  // Its last report was dropped with the window: nothing is left to answer to.
  Decide(*state, *found);
  std::erase_if(state->workers, [&](const Worker& each) { return each.id == worker; });
}
