/*
 * Models one card's pending request, watchdog and timed generators. Interrupts from generators,
 * storms, new inputs and replayed endings meet in Interrupt, as does a time-out without an armed
 * handler; it either loses them or passes the waiter on, at once or through the late waits.
 * NextDueUs tells a caller when to return, and RunNextEvent then runs one event. Ended waiters go
 * into the caller's list, and waking them is left to the caller.
 */
#include "sim/Card.h"

#include <algorithm>
#include <utility>

#include "driver/DeviceKinds.h"

namespace cardsim {

namespace {

constexpr std::uint32_t kDisableWatchdog = 1;  // action bit; the restart bits are only recorded

// The bytes as one big-endian number, last byte lowest, plus one (wrapping).
void CountUp(std::vector<std::uint8_t>& bytes) {
  // {0x01, 0xFF} becomes {0x02, 0x00}: a byte that wraps to 0 carries into the one before it.
  for (auto byte = bytes.rbegin(); byte != bytes.rend(); ++byte) {
    if (++*byte != 0) return;
  }
}

// The late wait due first (the earlier interrupt on a tie); the delay may have changed between.
template <typename LateWaits>
auto EarliestLateWait(LateWaits& lateWaits) {
  // Insertion order is not due order: a wait interrupted at 100 with delay 50 is due at 150, after
  // one interrupted at 120 with delay 10. An empty list gives end().
  return std::min_element(lateWaits.begin(), lateWaits.end(),
                          [](const auto& a, const auto& b) { return a.atMs < b.atMs; });
}

void End(std::shared_ptr<Waiter> waiter, Waiter::Outcome outcome, Wakeups& woken) {
  waiter->outcome = outcome;
  woken.push_back(std::move(waiter));
}

}  // namespace

// The initialisers read settings_, declared first, because the parameter has been moved from.
Card::Card(CardSettings settings, std::int64_t nowMs)
    : settings_(std::move(settings)),
      isWatchdog_(driver::KindOfDevice(settings_.deviceId).isWatchdog),
      nextIrqUs_(nowMs * 1000 + settings_.irqPeriodUs),
      nextInputMs_(nowMs + settings_.inputPeriodMs),
      waitsToFault_(settings_.failWaitNth),
      faultError_(settings_.failWaitError),
      waitDelayMs_(settings_.waitDelayMs) {}

bool Card::Abort(Wakeups& woken) {
  if (waiter_ != nullptr) {
    End(std::move(waiter_), Waiter::Outcome::Aborted, woken);
    waiter_ = nullptr;
    return true;
  }
  const bool armed = armedAction_.has_value();
  armedAction_.reset();
  return armed;
}

bool Card::Interrupt(InterruptKind kind, std::int64_t nowMs, Wakeups& woken) {
  // A plain wait takes either kind of interrupt; a change-of-state wait stays pending through a
  // generic one.
  if (waiter_ == nullptr || (waiter_->changeOfStateOnly && kind != InterruptKind::ChangeOfState)) {
    stats_.InterruptLost();
    return false;
  }
  stats_.InterruptTaken();
  // A late wait still returns the inputs its interrupt saw.
  if (waiter_->changeOfStateOnly) waiter_->inputs = settings_.inputs;
  if (CompletesLate()) {
    lateWaits_.push_back({std::move(waiter_), nowMs + waitDelayMs_});
  } else {
    End(std::move(waiter_), Waiter::Outcome::Interrupted, woken);
  }
  waiter_ = nullptr;
  return true;
}

bool Card::SetInputs(std::span<const std::uint8_t> bytes, std::int64_t nowMs, Wakeups& woken) {
  if (settings_.cosGroups == 0 || bytes.size() != settings_.inputs.size()) return false;
  // The inputs change even when no wait takes the interrupt, so false does not mean they were
  // refused.
  std::copy(bytes.begin(), bytes.end(), settings_.inputs.begin());
  return Interrupt(InterruptKind::ChangeOfState, nowMs, woken);
}

bool Card::Storm(std::int64_t nowMs, Wakeups& woken) {
  // With no wait pending the inputs do not count up either.
  if (!settings_.irqStorm || waiter_ == nullptr) return false;
  if (!waiter_->changeOfStateOnly) return Interrupt(InterruptKind::Generic, nowMs, woken);
  CountUp(settings_.inputs);
  return Interrupt(InterruptKind::ChangeOfState, nowMs, woken);
}

void Card::CompleteLateWaits(Wakeups& woken) {
  for (LateWait& late : lateWaits_)
    End(std::move(late.waiter), Waiter::Outcome::Interrupted, woken);
  lateWaits_.clear();
}

void Card::SetIrqPeriod(std::int64_t us, std::int64_t nowMs) {
  settings_.irqPeriodUs = us;
  nextIrqUs_ = nowMs * 1000 + us;
}

void Card::SetInputPeriod(std::int64_t ms, std::int64_t nowMs) {
  settings_.inputPeriodMs = ms;
  nextInputMs_ = nowMs + ms;
}

bool Card::ExpireWatchdog(std::int64_t nowMs, Wakeups& woken) {
  if (!TimeOutDue()) return false;
  TimeOut(nowMs, woken);
  return true;
}

void Card::StartWatchdog(std::int64_t nowMs) {
  running_ = true;
  timedOut_ = false;
  deadlineMs_ = nowMs + timeoutMs_;
}

void Card::PetWatchdog(std::int64_t nowMs) {
  // The condition stops a pet from reviving a watchdog that is stopped or has timed out.
  if (TimeOutDue()) deadlineMs_ = nowMs + timeoutMs_;
}

std::optional<std::int64_t> Card::NextDueUs() const {
  std::optional<std::int64_t> due;
  const auto consider = [&](bool active, std::int64_t atUs) {
    if (active && (!due || atUs < *due)) due = atUs;
  };
  if (!lateWaits_.empty()) consider(true, EarliestLateWait(lateWaits_)->atMs * 1000);
  consider(TimeOutDue(), deadlineMs_ * 1000);
  consider(settings_.irqPeriodUs > 0, nextIrqUs_);
  consider(settings_.inputPeriodMs > 0, nextInputMs_ * 1000);
  return due;
}

void Card::RunNextEvent(Wakeups& woken) {
  const std::optional<std::int64_t> dueUs = NextDueUs();
  if (!dueUs) return;
  // Only interrupt periods have microseconds: every other event falls on a millisecond.
  const std::int64_t dueMs = *dueUs / 1000;
  // The branches find which source matches the due time, and their order settles ties. It must
  // cover the same sources as NextDueUs, as the last branch assumes inputs.
  const auto late = EarliestLateWait(lateWaits_);
  if (late != lateWaits_.end() && late->atMs * 1000 == *dueUs) {
    End(std::move(late->waiter), Waiter::Outcome::Interrupted, woken);
    lateWaits_.erase(late);
  } else if (TimeOutDue() && deadlineMs_ * 1000 == *dueUs) {
    TimeOut(dueMs, woken);
  } else if (settings_.irqPeriodUs > 0 && nextIrqUs_ == *dueUs) {
    // Steps from the due time and not the current one, so running late causes no drift: with
    // period 250, 1000 is followed by 1250.
    nextIrqUs_ += settings_.irqPeriodUs;
    Interrupt(InterruptKind::Generic, dueMs, woken);
  } else {
    nextInputMs_ += settings_.inputPeriodMs;
    CountUp(settings_.inputs);
    Interrupt(InterruptKind::ChangeOfState, dueMs, woken);
  }
}

void Card::TimeOut(std::int64_t nowMs, Wakeups& woken) {
  // Makes TimeOutDue false until the next start, so one start gives at most one time-out.
  timedOut_ = true;
  if (armedAction_) {
    // The one pending request: no wait can be pending beside it.
    lastAction_ = static_cast<int>(*armedAction_);
    // Action 3 stops the watchdog and action 2 leaves it marked as running; both are kept in
    // lastAction_.
    if (*armedAction_ & kDisableWatchdog) running_ = false;
    armedAction_.reset();
    stats_.InterruptHandled();
    return;
  }
  Interrupt(InterruptKind::Generic, nowMs, woken);
}

bool Card::EndWait(const Waiter* which, const std::vector<std::uint8_t>* inputs,
                   std::uint32_t error, std::int64_t nowMs, Wakeups& woken) {
  // Comparing identities keeps an ending meant for an earlier wait from ending its successor.
  if (waiter_ == nullptr || (which != nullptr && which != waiter_.get())) return false;
  // A failure ends the wait at once, even when the card has a completion delay.
  if (error != 0) {
    waiter_->error = error;
    End(std::move(waiter_), Waiter::Outcome::Failed, woken);
    waiter_ = nullptr;
    return true;
  }
  // Inputs of the wrong size are dropped, but the interrupt still counts as a change of state.
  if (inputs != nullptr && inputs->size() == settings_.inputs.size()) settings_.inputs = *inputs;
  return Interrupt(inputs != nullptr ? InterruptKind::ChangeOfState : InterruptKind::Generic, nowMs,
                   woken);
}

}  // namespace cardsim
