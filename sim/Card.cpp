#include "Card.h"

#include <algorithm>
#include <utility>

#include "CardKind.h"

namespace cardsim {

namespace {

constexpr std::uint32_t kDisableWatchdog = 1;  // action bit; the restart bits are only recorded

// The bytes as one big-endian number, last byte lowest, plus one (wrapping).
void CountUp(std::vector<std::uint8_t>& bytes) {
  for (auto byte = bytes.rbegin(); byte != bytes.rend(); ++byte) {
    if (++*byte != 0) return;
  }
}

}  // namespace

Card::Card(CardSpec spec, std::int64_t nowMs)
    : spec_(std::move(spec)),
      isWatchdog_(IsWatchdogDevice(spec_.deviceId)),
      nextIrqMs_(nowMs + spec_.irqPeriodMs),
      nextInputMs_(nowMs + spec_.inputPeriodMs) {}

bool Card::Abort() {
  if (waiter_ != nullptr) {
    waiter_->outcome = Waiter::Outcome::Aborted;
    waiter_->woken.notify_one();
    waiter_ = nullptr;
    return true;
  }
  const bool armed = armedAction_.has_value();
  armedAction_.reset();
  return armed;
}

bool Card::Interrupt(InterruptKind kind) {
  if (waiter_ == nullptr || (waiter_->changeOfStateOnly && kind != InterruptKind::ChangeOfState)) {
    return false;
  }
  if (waiter_->changeOfStateOnly) waiter_->inputs = spec_.inputs;
  waiter_->outcome = Waiter::Outcome::Interrupted;
  // Notified under the bank's mutex: the waiter cannot return and destroy itself before.
  waiter_->woken.notify_one();
  waiter_ = nullptr;
  return true;
}

bool Card::SetInputs(std::span<const std::uint8_t> bytes) {
  if (spec_.cosGroups == 0 || bytes.size() != spec_.inputs.size()) return false;
  std::copy(bytes.begin(), bytes.end(), spec_.inputs.begin());
  return Interrupt(InterruptKind::ChangeOfState);
}

void Card::StartWatchdog(std::int64_t nowMs) {
  running_ = true;
  timedOut_ = false;
  deadlineMs_ = nowMs + timeoutMs_;
}

void Card::PetWatchdog(std::int64_t nowMs) {
  if (TimeOutDue()) deadlineMs_ = nowMs + timeoutMs_;
}

std::optional<std::int64_t> Card::NextDueMs() const {
  std::optional<std::int64_t> due;
  const auto consider = [&](bool active, std::int64_t at) {
    if (active && (!due || at < *due)) due = at;
  };
  consider(TimeOutDue(), deadlineMs_);
  consider(spec_.irqPeriodMs > 0, nextIrqMs_);
  consider(spec_.inputPeriodMs > 0, nextInputMs_);
  return due;
}

void Card::RunNextEvent() {
  const std::optional<std::int64_t> due = NextDueMs();
  if (!due) return;
  if (TimeOutDue() && deadlineMs_ == *due) {
    TimeOut();
  } else if (spec_.irqPeriodMs > 0 && nextIrqMs_ == *due) {
    nextIrqMs_ += spec_.irqPeriodMs;
    Interrupt(InterruptKind::Generic);
  } else {
    nextInputMs_ += spec_.inputPeriodMs;
    CountUp(spec_.inputs);
    Interrupt(InterruptKind::ChangeOfState);
  }
}

void Card::TimeOut() {
  timedOut_ = true;
  if (armedAction_) {
    lastAction_ = static_cast<int>(*armedAction_);
    if (*armedAction_ & kDisableWatchdog) running_ = false;
    armedAction_.reset();
  }
  Interrupt(InterruptKind::Generic);
}

}  // namespace cardsim
