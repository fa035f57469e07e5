#pragma once

// One simulated card: what the scenario says about it, its one pending request, its watchdog and
// its generators. Cards are not thread-safe: the bank's mutex guards every one of them.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "sim/CardStats.h"
#include "sim/files/Scenario.h"
#include "threading/Mutex.h"

namespace cardsim {

// A WaitForIRQ or COSWaitForIRQ blocked on a card. The card ends it and hands it to the bank,
// which wakes its thread once the bank's mutex is free: a thread woken under the mutex would
// only block on it again. Shared, so it outlives that wake-up even if its thread has already
// returned. Every field but `woken` is guarded by the bank's mutex.
struct Waiter {
  // A wait whose completion comes late stays Pending from its interrupt to its completion.
  enum class Outcome { Pending, Interrupted, Aborted, Failed };
  explicit Waiter(bool changeOfStateOnly) : changeOfStateOnly(changeOfStateOnly) {}
  const bool changeOfStateOnly;
  std::vector<std::uint8_t> inputs;  // a change-of-state wait: the inputs at its interrupt
  Outcome outcome = Outcome::Pending;
  std::uint32_t error = 0;  // Failed: the last error it fails with
  threading::ConditionVariable woken;
};

// Waits that have ended, for the bank to wake once it has released its mutex.
using Wakeups = std::vector<std::shared_ptr<Waiter>>;

enum class InterruptKind { Generic, ChangeOfState };

class Card {
 public:
  Card(CardSettings settings, std::int64_t nowMs);

  const CardSettings& Settings() const { return settings_; }
  bool IsWatchdog() const { return isWatchdog_; }

  // The one pending request: a blocked wait or an armed watchdog handler.
  bool HasPending() const { return waiter_ != nullptr || armedAction_.has_value(); }
  void AddWaiter(std::shared_ptr<Waiter> waiter) { waiter_ = std::move(waiter); }
  void ArmWatchdogHandler(std::uint32_t action) { armedAction_ = action; }
  // Ends the pending request (a wait returns Aborted); false when nothing was pending. Every
  // call below that ends a wait adds it to `woken`.
  bool Abort(Wakeups& woken);

  // The pending wait, if any (an armed handler is not one).
  const Waiter* PendingWait() const { return waiter_.get(); }
  const std::optional<std::uint32_t>& ArmedAction() const { return armedAction_; }

  CardStats& Stats() { return stats_; }
  const CardStats& Stats() const { return stats_; }

  // Live settings. A period's first event falls due a period from `nowMs`.
  void SetStorm(bool on) { settings_.irqStorm = on; }
  void SetIrqPeriod(std::int64_t us, std::int64_t nowMs);
  void SetInputPeriod(std::int64_t ms, std::int64_t nowMs);
  void SetTemperature(double value) { settings_.temperature = value; }
  void SetStatus(std::uint32_t value) { settings_.status = value; }

  // True when a pending wait took the interrupt; otherwise it is lost, as on the card.
  bool Interrupt(InterruptKind kind, std::int64_t nowMs, Wakeups& woken);
  // New inputs (cosGroups × 3 bytes) and their change-of-state interrupt.
  bool SetInputs(std::span<const std::uint8_t> bytes, std::int64_t nowMs, Wakeups& woken);
  // A storming card's interrupt for the wait just added (a change-of-state wait: the inputs
  // count up first); true when taken.
  bool Storm(std::int64_t nowMs, Wakeups& woken);

  // Ends the pending wait `which` (null: whichever is pending), as a recorded one ended: with its
  // interrupt (a change-of-state wait's with `inputs`, which become the card's when they fit) or
  // failed with `error` (nonzero). False when it is not pending.
  bool EndWait(const Waiter* which, const std::vector<std::uint8_t>* inputs, std::uint32_t error,
               std::int64_t nowMs, Wakeups& woken);

  // Faults. The card's wait `nth` from now (1: the next) fails at once with `error`; 0: none.
  void FailWait(std::uint32_t nth, std::uint32_t error) {
    waitsToFault_ = nth;
    faultError_ = error;
  }
  // Counts one wait of the card: the error it must fail with, or 0.
  std::uint32_t TakeWaitFault() {
    return waitsToFault_ != 0 && --waitsToFault_ == 0 ? faultError_ : 0;
  }
  // A wait that takes an interrupt from now on completes this long after it; no longer pending,
  // it cannot be aborted meanwhile.
  void SetWaitDelay(std::int64_t ms) { waitDelayMs_ = ms; }
  bool CompletesLate() const { return waitDelayMs_ > 0; }
  // Completes every late wait now: the card is being replaced.
  void CompleteLateWaits(Wakeups& woken);

  void SetWatchdogTimeout(std::int64_t ms) { timeoutMs_ = ms; }
  void StartWatchdog(std::int64_t nowMs);
  void StopWatchdog() { running_ = false; }
  void PetWatchdog(std::int64_t nowMs);
  // Bit 0 of the port at base + 4: 1 until the watchdog times out, 0 from then to its next start.
  std::uint8_t RunningFlag() const { return timedOut_ ? 0 : 1; }
  bool WatchdogStarted() const { return running_; }
  std::int64_t WatchdogTimeoutMs() const { return timeoutMs_; }
  // When the watchdog times out unless petted, if it runs towards a time-out.
  std::optional<std::int64_t> TimeOutAtMs() const {
    return TimeOutDue() ? std::optional(deadlineMs_) : std::nullopt;
  }
  // Times out now, as at the deadline; false when no time-out is due.
  bool ExpireWatchdog(std::int64_t nowMs, Wakeups& woken);
  // The action bits a time-out took from an armed handler, or -1.
  int LastWatchdogAction() const { return lastAction_; }

  // When the card's next timed event falls due (late completions, generators, the watchdog's
  // time-out), if any, in microseconds: interrupts may come faster than one a millisecond.
  std::optional<std::int64_t> NextDueUs() const;
  // Runs the event NextDueUs names; ties go to late completions, then the time-out, then
  // interrupts, then inputs.
  void RunNextEvent(Wakeups& woken);

 private:
  struct LateWait {
    std::shared_ptr<Waiter> waiter;
    std::int64_t atMs;
  };

  bool TimeOutDue() const { return running_ && !timedOut_; }
  void TimeOut(std::int64_t nowMs, Wakeups& woken);

  CardSettings settings_;  // its inputs change as the card runs
  bool isWatchdog_;
  std::shared_ptr<Waiter> waiter_;
  std::optional<std::uint32_t> armedAction_;

  std::int64_t timeoutMs_ = 1000;
  bool running_ = false;
  bool timedOut_ = false;
  std::int64_t deadlineMs_ = 0;
  int lastAction_ = -1;

  std::int64_t nextIrqUs_;
  std::int64_t nextInputMs_;

  std::uint32_t waitsToFault_;
  std::uint32_t faultError_;
  std::int64_t waitDelayMs_;
  std::vector<LateWait> lateWaits_;  // interrupted, not yet completed
  CardStats stats_;
};

}  // namespace cardsim
