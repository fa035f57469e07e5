#include "sim/Card.h"

#include <algorithm>
#include <utility>

#include "sim/CardKind.h"

namespace cardsim {

namespace {

constexpr std::uint32_t kDisableWatchdog = 1;  // action bit; the restart bits are only recorded

// The bytes as one big-endian number, last byte lowest, plus one (wrapping).
void CountUp(std::vector<std::uint8_t>& bytes) {
  for (auto byte = bytes.rbegin(); byte != bytes.rend(); ++byte) {
    if (++*byte != 0) return;
  }
}

// The late wait due first (the earlier interrupt on a tie); the delay may have changed between.
template <typename LateWaits>
auto EarliestLateWait(LateWaits& lateWaits) {
  return std::min_element(lateWaits.begin(), lateWaits.end(),
                          [](const auto& a, const auto& b) { return a.atMs < b.atMs; });
}

void End(std::shared_ptr<Waiter> waiter, Waiter::Outcome outcome, Wakeups& woken) {
  waiter->outcome = outcome;
  woken.push_back(std::move(waiter));
}

}  // namespace

Card::Card(CardSettings settings, std::int64_t nowMs)
    : settings_(std::move(settings)),
      isWatchdog_(IsWatchdogDevice(settings_.deviceId)),
      nextIrqMs_(nowMs + settings_.irqPeriodMs),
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
  if (waiter_ == nullptr || (waiter_->changeOfStateOnly && kind != InterruptKind::ChangeOfState)) {
    return false;
  }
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
  std::copy(bytes.begin(), bytes.end(), settings_.inputs.begin());
  return Interrupt(InterruptKind::ChangeOfState, nowMs, woken);
}

bool Card::Storm(std::int64_t nowMs, Wakeups& woken) {
  if (timeline_ && timeline_->AsFastAsWaits()) {
    // An event the wait does not take is lost; at most one lap of them, then the wait blocks.
    for (std::size_t tries = timeline_->Size(); waiter_ != nullptr && tries > 0; --tries) {
      if (timeline_->Next() == nullptr) return false;
      if (RunRecorded(nowMs, woken)) return true;
    }
    return false;
  }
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

void Card::SetIrqPeriod(std::int64_t ms, std::int64_t nowMs) {
  settings_.irqPeriodMs = ms;
  nextIrqMs_ = nowMs + ms;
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
  if (TimeOutDue()) deadlineMs_ = nowMs + timeoutMs_;
}

std::optional<std::int64_t> Card::NextDueMs() const {
  std::optional<std::int64_t> due;
  const auto consider = [&](bool active, std::int64_t at) {
    if (active && (!due || at < *due)) due = at;
  };
  if (!lateWaits_.empty()) consider(true, EarliestLateWait(lateWaits_)->atMs);
  consider(TimeOutDue(), deadlineMs_);
  if (timeline_) {
    const std::optional<std::int64_t> recorded = timeline_->NextDueMs();
    consider(recorded.has_value(), recorded.value_or(0));
  }
  consider(settings_.irqPeriodMs > 0, nextIrqMs_);
  consider(settings_.inputPeriodMs > 0, nextInputMs_);
  return due;
}

void Card::RunNextEvent(Wakeups& woken) {
  const std::optional<std::int64_t> due = NextDueMs();
  if (!due) return;
  const auto late = EarliestLateWait(lateWaits_);
  if (late != lateWaits_.end() && late->atMs == *due) {
    End(std::move(late->waiter), Waiter::Outcome::Interrupted, woken);
    lateWaits_.erase(late);
  } else if (TimeOutDue() && deadlineMs_ == *due) {
    TimeOut(*due, woken);
  } else if (timeline_ && timeline_->NextDueMs() == due) {
    RunRecorded(*due, woken);
  } else if (settings_.irqPeriodMs > 0 && nextIrqMs_ == *due) {
    nextIrqMs_ += settings_.irqPeriodMs;
    Interrupt(InterruptKind::Generic, *due, woken);
  } else {
    nextInputMs_ += settings_.inputPeriodMs;
    CountUp(settings_.inputs);
    Interrupt(InterruptKind::ChangeOfState, *due, woken);
  }
}

void Card::TimeOut(std::int64_t nowMs, Wakeups& woken) {
  timedOut_ = true;
  if (armedAction_) {
    lastAction_ = static_cast<int>(*armedAction_);
    if (*armedAction_ & kDisableWatchdog) running_ = false;
    armedAction_.reset();
  }
  if (!timeline_) Interrupt(InterruptKind::Generic, nowMs, woken);
}

bool Card::RunRecorded(std::int64_t nowMs, Wakeups& woken) {
  const replay::Event& event = *timeline_->Next();
  timeline_->Advance();
  switch (event.kind) {
    case replay::Event::Kind::Interrupt:
      return Interrupt(InterruptKind::Generic, nowMs, woken);
    case replay::Event::Kind::Inputs:
      if (event.inputs.size() == settings_.inputs.size()) settings_.inputs = event.inputs;
      return Interrupt(InterruptKind::ChangeOfState, nowMs, woken);
    case replay::Event::Kind::Failure:
      // A failure is the answer to a wait: with none pending, the card's next wait gets it.
      if (waiter_ == nullptr) {
        FailWait(1, event.error);
        return false;
      }
      waiter_->error = event.error;
      End(std::move(waiter_), Waiter::Outcome::Failed, woken);
      waiter_ = nullptr;
      return true;
  }
  return false;
}

}  // namespace cardsim
