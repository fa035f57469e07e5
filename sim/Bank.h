#pragma once

// The simulated card bank: the cards of the loaded scenario, the I/O ports, the clock and the
// call trace, behind one mutex. There is one per process, made at first use and never destroyed,
// so no destructor at exit races a thread still blocked in it.
//
// On Windows it lives in cardsim.dll, and TALWDM.dll and KEVRA32.dll call into it
// (DriverExports.cpp). Its faces are in files named after their callers: BankDriverCalls.cpp
// (the driver's operations), BankControlCalls.cpp (the control API), BankReplayCalls.cpp (the
// replay's answers to the driver's operations); Bank.cpp is the engine under them.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "sim/Card.h"
#include "sim/CardSimApi.h"
#include "sim/Clock.h"
#include "sim/Trace.h"
#include "sim/files/Scenario.h"
#include "sim/replay/Replay.h"
#include "threading/FineConditionVariable.h"
#include "threading/Mutex.h"

struct CardsimCardState;
struct CardsimCardStats;

namespace cardsim {

class CARDSIM_API Bank {
 public:
  // Made from the recording CARDSIM_REPLAY names, or the scenario file CARDSIM_SCENARIO
  // names, or the demo bank when neither is set.
  static Bank& Get();

  Bank(const Bank&) = delete;
  Bank& operator=(const Bank&) = delete;

  // The driver's operations. A failure leaves its reason in the caller's last error.
  std::uint32_t GetNumCards();
  std::uint32_t QueryCardInfo(std::int32_t card, std::uint32_t* deviceId, std::uint32_t* base,
                              std::uint32_t* nameSize, char* name);
  std::uint32_t WaitForIRQ(std::int32_t card);
  std::uint32_t COSWaitForIRQ(std::int32_t card, std::uint32_t groups, std::uint8_t* data);
  std::uint32_t AbortRequest(std::int32_t card);
  std::uint32_t WDGInit(std::int32_t card);
  std::uint32_t WDGHandleIRQ(std::int32_t card, std::uint32_t action);
  double WDGSetTimeout(std::int32_t card, double time, double clockRate);
  double WDGSetResetDuration(std::int32_t card, double duration, double clockRate);
  std::uint32_t WDGStart(std::int32_t card);
  std::uint32_t WDGStop(std::int32_t card);
  std::uint32_t WDGPet(std::int32_t card);
  double WDGReadTemp(std::int32_t card);
  std::uint32_t WDGReadStatus(std::int32_t card);
  std::uint32_t EmergencyReboot();
  std::uint16_t InPortB(std::uint32_t port);
  void OutPortB(std::uint32_t port, std::uint8_t value);

  // Control (see CardSimControl.h). A scenario that failed to load is reported and gives an
  // empty bank.
  void Load(const LoadedScenario& loaded);
  void UseManualClock();
  void AdvanceClockTo(std::int64_t nowMs);
  std::int64_t NowMs();
  // For the card's pending request, or when none is pending its next one, within `timeoutMs`.
  bool RaiseInterrupt(std::int32_t card, int timeoutMs);
  bool SetInputs(std::int32_t card, std::span<const std::uint8_t> bytes, int timeoutMs);
  bool FailWait(std::int32_t card, std::uint32_t nth, std::uint32_t error);
  bool SetWaitDelay(std::int32_t card, std::int64_t ms);
  bool SetStorm(std::int32_t card, bool on);
  bool SetIrqPeriod(std::int32_t card, std::int64_t ms);
  bool SetInputPeriod(std::int32_t card, std::int64_t ms);
  bool SetTemperature(std::int32_t card, double value);
  bool SetStatus(std::int32_t card, std::uint32_t value);
  void SetRebootSucceeds(bool succeeds);
  bool ExpireWatchdog(std::int32_t card);
  int CardCount();
  bool DescribeCard(std::int32_t card, CardsimCardState& state);
  bool DescribeStats(std::int32_t card, CardsimCardStats& stats);
  void ResetStats();
  bool WaitUntilPending(std::int32_t card, int timeoutMs);
  bool HasPending(std::int32_t card);
  void SetPort(std::uint32_t port, std::uint8_t value);
  void StartTrace();
  std::size_t TakeTrace(char* buffer, std::size_t size);
  void GiveBackTrace(std::string_view taken);
  void StopTrace();
  int RebootRequests();
  int LastWatchdogAction(std::int32_t card);
  // Lines for a person: where each card stands in the recording replayed, and the divergences.
  std::vector<std::string> DescribeReplay();
  // At the process's end: the replay's verdict, into the file CARDSIM_REPLAY_REPORT names, if
  // it names one and the bank replays. Every recorded call the panel did not make is in it.
  void WriteReplayReport();

 private:
  // The bank's mutex, held. Each time it is released, the waits that ended meanwhile are woken,
  // just after, so woken_ is empty whenever the mutex is free.
  class Lock {
   public:
    explicit Lock(Bank& bank) : bank_(bank), lock_(bank.mutex_) {}
    Lock(Lock&&) = default;
    Lock& operator=(Lock&&) = delete;
    ~Lock();

    void Unlock();
    void Relock() { lock_.lock(); }
    // Releases the mutex to wake the waits that ended, if any did: true when it was released,
    // and what it guarded may have changed.
    bool WakeEnded();
    // For a condition wait, which releases the mutex without waking anything: only with
    // woken_ empty.
    std::unique_lock<threading::Mutex>& Held() { return lock_; }

   private:
    Bank& bank_;
    std::unique_lock<threading::Mutex> lock_;
  };

  Bank() = default;

  // Locks the bank and runs what fell due by now, so every answer is exact for this moment.
  Lock Enter();
  void CatchUp();
  // The card whose timed event falls due first (ties: the lower index), or none.
  struct Due {
    Card* card;
    std::int64_t atUs;
  };
  Due NextDue();
  // When the first timed thing falls due: a card's event, or the replay's.
  std::optional<std::int64_t> NextDueUs();
  // When the next event falls due that may end a wait on `card`: its own, or the replay's.
  std::optional<std::int64_t> DueFor(const Card& card);
  // Runs the replay's first due wait ending or event.
  void RunReplayed();
  // Starts the scheduler thread, or tells it that something new is timed.
  void Reschedule();
  void RunScheduler();
  // Passes on whether an event's interrupt was taken; a late completion gets scheduled.
  bool Taken(const Card& card, bool taken);

  Card* Find(std::int32_t card);
  // The card once it has a pending request, or `timeoutMs` has passed (real time); null when it
  // does not exist. What is checked then and done with it is one step.
  Card* AwaitPending(Lock& lock, std::int32_t card, int timeoutMs);
  // The watchdog card, or null with the caller's last error set.
  Card* FindWatchdog(std::int32_t card);
  // The replay's face (BankReplayCalls.cpp). The recorded call a replay answers the panel's
  // call `Operation` on `on` (its card or port) with, or null: no replay, or a divergence, which
  // the scenario model then answers as a card of its kind does by default.
  template <class Operation>
  const replay::Call* Recorded(std::int64_t on) {
    if (!replay_) return nullptr;
    const replay::Call* recorded = replay_->Answer<Operation>(on, caughtUpUs_);
    if (replay_->TakeNewDue()) Reschedule();
    return recorded;
  }
  // The same for a wait on `card` (null: no such card), which the bank refuses while the card
  // has a request pending.
  template <class Operation>
  const replay::Call* RecordedWait(std::int32_t card, std::uint32_t groups, const Card* found) {
    if (!replay_) return nullptr;
    const bool refused = found != nullptr && found->HasPending();
    const replay::Call* recorded =
        replay_->BeginWait<Operation>(card, groups, refused, caughtUpUs_);
    if (replay_->TakeNewDue()) Reschedule();
    return recorded;
  }
  // The panel's wait on `card`, answered as `recorded`: 0, or the error it ends with.
  // Waits until `dueUs` for a replayed event on the clock: woken a little ahead, it spins the
  // rest, so it is running when the event falls due.
  void WakeAheadUntil(Lock& lock, Waiter& waiter, std::int64_t dueUs);
  std::uint32_t ReplayWait(Lock& lock, Card& card, const replay::Call& recorded,
                           const std::shared_ptr<Waiter>& waiter);
  // The panel's abort of the card's pending request (`aborted`: there was one).
  void ReplayAbort(std::int32_t card, bool aborted);
  // Replays the recording from now, or nothing.
  void StartReplay(const ReplaySettings& settings);
  // Blocks the caller until the wait ends; 0, or the error that ended it.
  std::uint32_t Block(Lock& lock, Card& card, const std::shared_ptr<Waiter>& waiter);
  // A wait that fails before it blocks, counted as the card's.
  static std::uint32_t WaitFailed(Card& card, std::uint32_t error);
  // Leaves `error` as the caller's last error; 0, a failed call's result.
  static std::uint32_t Fail(std::uint32_t error);

  threading::Mutex mutex_;
  // Everything below is guarded by mutex_.
  Wakeups woken_;  // ended, to be woken once the mutex is released
  Clock clock_;
  Trace trace_;
  std::vector<Card> cards_;
  std::int64_t caughtUpUs_ = 0;  // the time CatchUp ran to: the moment of the call it answers
  std::uint64_t loads_ = 0;      // each load replaces cards_, and so every Card& taken before it
  std::unordered_map<std::uint32_t, std::uint8_t> ports_;  // the last value written or set
  bool portDriverMissing_ = false;
  bool rebootSucceeds_ = true;
  int rebootRequests_ = 0;
  std::unique_ptr<replay::Replay> replay_;            // while the bank replays a recording
  threading::ConditionVariable pendingChanged_;       // a request became pending
  threading::FineConditionVariable scheduleChanged_;  // for the scheduler thread
  bool schedulerStarted_ = false;
};

}  // namespace cardsim
