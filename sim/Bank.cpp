#include "sim/Bank.h"

// The bank's engine: the one bank, its lock, the clock's events and the scheduler that runs
// them, and how a wait blocks and ends.

#include <algorithm>
#include <optional>
#include <thread>
#include <utility>

#include "driver/Errors.h"
#include "driver/LastError.h"
#include "files/SystemText.h"
#include "sim/CardSimControl.h"
#include "sim/DemoBank.h"
#include "sim/Platform.h"
#include "sim/files/BankFile.h"

namespace cardsim {

namespace {

// On the clock, how far ahead of a replayed event a wait that it may end wakes, to spin the rest:
// a thread woken on a loaded machine first waits for a CPU, tens to hundreds of microseconds.
constexpr std::int64_t kWakeAheadUs = 300;

// The bank a program starts with: a recording's, a scenario's, or the demo's.
LoadedScenario StartingBank() {
  // Read once, on the first call; nothing in the bank or its callers sets the environment.
  std::optional<LoadedFile> named =
      LoadNamedFile(files::Variable(kScenarioVariable), files::Variable(kReplayVariable));
  return named ? std::move(named->loaded) : LoadedScenario{DemoScenario(), {}};
}

}  // namespace

Bank& Bank::Get() {
  static Bank* const bank = [] {
    auto* made = new Bank;
    const LoadedScenario starting = StartingBank();
    made->Load(starting);
    if (!starting.error.empty()) ShowRefusal(starting.error);
    // Its threads call Get(), which waits for this to return.
    OpenControlChannel();
    // Only a process asked for a replay's verdict does anything at its end.
    if (files::Variable(kReplayReportVariable)) {
      AtProcessEnd([] { Get().WriteReplayReport(); });
    }
    return made;
  }();
  return *bank;
}

Bank::Lock::~Lock() {
  if (lock_.owns_lock()) Unlock();
}

void Bank::Lock::Unlock() {
  Wakeups woken;
  woken.swap(bank_.woken_);
  lock_.unlock();
  for (const std::shared_ptr<Waiter>& waiter : woken) waiter->woken.notify_one();
}

bool Bank::Lock::WakeEnded() {
  if (bank_.woken_.empty()) return false;
  Unlock();
  Relock();
  return true;
}

Bank::Lock Bank::Enter() {
  Lock lock(*this);
  CatchUp();
  return lock;
}

Bank::Due Bank::NextDue() {
  Due next{nullptr, 0};
  for (Card& card : cards_) {
    const std::optional<std::int64_t> at = card.NextDueUs();
    if (at && (next.card == nullptr || *at < next.atUs)) next = {&card, *at};
  }
  return next;
}

std::optional<std::int64_t> Bank::NextDueUs() {
  const Due card = NextDue();
  const std::optional<std::int64_t> replayed = replay_ ? replay_->NextDueUs() : std::nullopt;
  if (card.card == nullptr) return replayed;
  return replayed && *replayed <= card.atUs ? *replayed : card.atUs;
}

std::optional<std::int64_t> Bank::DueFor(const Card& card) {
  const std::optional<std::int64_t> own = card.NextDueUs();
  const std::optional<std::int64_t> replayed = replay_ ? replay_->NextDueUs() : std::nullopt;
  if (!own || !replayed) return own ? own : replayed;
  return std::min(*own, *replayed);
}

void Bank::CatchUp() {
  const std::int64_t now = clock_.NowUs();
  caughtUpUs_ = now;
  for (;;) {
    const Due due = NextDue();
    const std::optional<std::int64_t> replayed = replay_ ? replay_->NextDueUs() : std::nullopt;
    if (replayed && *replayed <= now && (due.card == nullptr || *replayed <= due.atUs)) {
      RunReplayed();
    } else if (due.card != nullptr && due.atUs <= now) {
      due.card->RunNextEvent(woken_);
    } else {
      return;
    }
  }
}

void Bank::Reschedule() {
  if (clock_.IsManual()) return;  // advancing the clock runs what falls due
  if (schedulerStarted_) {
    scheduleChanged_.notify_one();
    return;
  }
  KeepBankLoaded();
  schedulerStarted_ = true;
  std::thread([this] { RunScheduler(); }).detach();
}

void Bank::RunScheduler() {
  PreciseTimedWaits();
  Lock lock(*this);
  for (;;) {
    CatchUp();
    if (lock.WakeEnded()) continue;
    const std::optional<std::int64_t> next = NextDueUs();
    if (next && !clock_.IsManual()) {
      scheduleChanged_.wait_until(lock.Held(), Clock::RealTimePoint(*next));
    } else {
      scheduleChanged_.wait(lock.Held());
    }
  }
}

Card* Bank::Find(std::int32_t card) {
  if (card < 0 || static_cast<std::size_t>(card) >= cards_.size()) return nullptr;
  return &cards_[static_cast<std::size_t>(card)];
}

Card* Bank::FindWatchdog(std::int32_t card) {
  Card* found = Find(card);
  if (found == nullptr) {
    Fail(driver::kNoSuchCard);
  } else if (!found->IsWatchdog()) {
    Fail(driver::kBadArgument);
    found = nullptr;
  }
  return found;
}

std::uint32_t Bank::Block(Lock& lock, Card& card, const std::shared_ptr<Waiter>& waiter) {
  if (card.HasPending()) {
    card.Stats().WaitEnded(CardStats::WaitEnd::Refused);
    return driver::kAlreadyPending;
  }
  // A load while the mutex is free replaces the card with every other.
  const std::uint64_t load = loads_;
  card.AddWaiter(waiter);
  Taken(card, card.Storm(caughtUpUs_ / 1000, woken_));
  // What falls due now, such as a replayed wait's ending, ends the wait just added.
  CatchUp();
  // Told with the mutex free, so a watcher woken at once need not block on it straight away.
  lock.Unlock();
  pendingChanged_.notify_all();
  lock.Relock();
  // A wait its own card's next event may end wakes itself then, so its thread is woken once,
  // not by the scheduler woken first. Pending, so no load has replaced the card.
  while (waiter->outcome == Waiter::Outcome::Pending) {
    const std::optional<std::int64_t> due = clock_.IsManual() ? std::nullopt : DueFor(card);
    if (due && replay_ && replay_->Timing() == ReplayTiming::Clock) {
      WakeAheadUntil(lock, *waiter, *due);
    } else if (due) {
      waiter->woken.wait_until(lock.Held(), Clock::RealTimePoint(*due));
    } else {
      waiter->woken.wait(lock.Held());
    }
    CatchUp();
    lock.WakeEnded();
  }
  const bool aborted = waiter->outcome == Waiter::Outcome::Aborted;
  if (loads_ != load) return aborted ? driver::kAborted : 0;
  if (aborted) {
    card.Stats().WaitEnded(CardStats::WaitEnd::Aborted);
    return driver::kAborted;
  }
  if (waiter->outcome == Waiter::Outcome::Failed) {
    card.Stats().WaitEnded(CardStats::WaitEnd::Failed);
    return waiter->error;
  }
  card.Stats().WaitInterrupted(clock_.NowUs());
  return 0;
}

void Bank::WakeAheadUntil(Lock& lock, Waiter& waiter, std::int64_t dueUs) {
  const auto due = Clock::RealTimePoint(dueUs);
  waiter.woken.wait_until(lock.Held(), due - std::chrono::microseconds(kWakeAheadUs));
  if (waiter.outcome != Waiter::Outcome::Pending) return;
  // Off the mutex, so the rest of the bank goes on; at most kWakeAheadUs.
  lock.Unlock();
  while (std::chrono::steady_clock::now() < due) {
  }
  lock.Relock();
}

std::uint32_t Bank::WaitFailed(Card& card, std::uint32_t error) {
  card.Stats().WaitEnded(CardStats::WaitEnd::Failed);
  return Fail(error);
}

bool Bank::Taken(const Card& card, bool taken) {
  if (taken && card.CompletesLate()) Reschedule();
  return taken;
}

Card* Bank::AwaitPending(Lock& lock, std::int32_t card, int timeoutMs) {
  lock.WakeEnded();
  pendingChanged_.wait_for(lock.Held(), std::chrono::milliseconds(timeoutMs), [&] {
    const Card* found = Find(card);
    return found != nullptr && found->HasPending();
  });
  return Find(card);
}

std::uint32_t Bank::Fail(std::uint32_t error) {
  SetLastError(error);
  return 0;
}

}  // namespace cardsim
