/*
 * Steers and inspects the simulated bank while driver calls may be blocked in it. Most methods
 * lock through Enter, which first runs the events due by now, so they read or change a state that
 * is current. A change that ends a wait puts its waiter in woken_, and the lock's destructor
 * notifies it once the mutex is free. A change that may create timed work calls Reschedule,
 * directly or through Taken, so the scheduler thread does not sleep past it.
 */
#include "sim/Bank.h"

// The control methods, as tests, the control channel and cardctl call them (CardSimControl.h).

#include <algorithm>
#include <utility>

#include "sim/AnsiText.h"
#include "sim/CardSimControl.h"
#include "sim/CardStats.h"
#include "sim/files/ReportLine.h"

namespace cardsim {

namespace {

constexpr std::int64_t kLongestPeriodMs = 0x7FFFFFFF;  // as a scenario file allows

}  // namespace

// Ends the old cards' waits before destroying the cards, because a thread blocked in Block holds a
// reference to its card. That thread can only go on once this lock is released; it then finds
// loads_ changed and returns without touching the card.
void Bank::Load(const LoadedScenario& loaded) {
  if (!loaded.error.empty()) ReportLine(loaded.error);
  const Lock lock(*this);
  for (Card& card : cards_) {
    card.Abort(woken_);
    card.CompleteLateWaits(woken_);
  }
  cards_.clear();
  ++loads_;
  const std::int64_t now = clock_.NowMs();
  std::transform(loaded.scenario.cards.begin(), loaded.scenario.cards.end(),
                 std::back_inserter(cards_), [&](CardSettings settings) {
                   // The driver's names are in the ANSI code page; a recording holds them so.
                   if (!loaded.scenario.replay.recording)
                     settings.name = AnsiFromUtf8(settings.name);
                   return Card(std::move(settings), now);
                 });
  ports_.clear();
  portDriverMissing_ = loaded.scenario.portDriverMissing;
  rebootSucceeds_ = loaded.scenario.rebootSucceeds;
  rebootRequests_ = 0;
  StartReplay(loaded.scenario.replay);
  // A bank with nothing timed needs no scheduler thread, so none is started for it here.
  if (NextDueUs()) Reschedule();
}

// Enter runs what fell due on the old clock before the switch. The scheduler may be sleeping until
// a real time, so it is notified directly, Reschedule doing nothing on a manual clock; it then
// waits with no deadline.
void Bank::UseManualClock() {
  const Lock lock(Enter());
  clock_.UseManual();
  if (schedulerStarted_) scheduleChanged_.notify_one();
}

// Runs what the advance made due before returning, earliest first: going from 0 to 250, events due
// at 100 and 200 both run, in that order.
void Bank::AdvanceClockTo(std::int64_t nowMs) {
  const Lock lock(*this);
  clock_.AdvanceTo(nowMs);
  CatchUp();
}

std::int64_t Bank::NowMs() {
  const Lock lock(Enter());
  return clock_.NowMs();
}

// AwaitPending releases the mutex while it waits, so a driver call can get in and become pending.
// After a time-out the interrupt is raised all the same, on a card with no request. An unknown
// card uses up the whole timeout before this returns false.
bool Bank::RaiseInterrupt(std::int32_t card, int timeoutMs) {
  Lock lock = Enter();
  Card* found = AwaitPending(lock, card, timeoutMs);
  return found != nullptr &&
         Taken(*found, found->Interrupt(InterruptKind::Generic, clock_.NowMs(), woken_));
}

bool Bank::SetInputs(std::int32_t card, std::span<const std::uint8_t> bytes, int timeoutMs) {
  Lock lock = Enter();
  Card* found = AwaitPending(lock, card, timeoutMs);
  return found != nullptr && Taken(*found, found->SetInputs(bytes, clock_.NowMs(), woken_));
}

bool Bank::FailWait(std::int32_t card, std::uint32_t nth, std::uint32_t error) {
  const Lock lock(Enter());
  Card* found = Find(card);
  // Error 0 is how a wait without failure ends, so it is accepted only along with an nth of 0.
  if (found == nullptr || (nth != 0 && error == 0)) return false;
  found->FailWait(nth, error);
  return true;
}

// Needs no Reschedule: Taken does that when an interrupt begins a late completion.
bool Bank::SetWaitDelay(std::int32_t card, std::int64_t ms) {
  const Lock lock(Enter());
  Card* found = Find(card);
  if (found == nullptr || ms < 0) return false;
  found->SetWaitDelay(ms);
  return true;
}

bool Bank::SetStorm(std::int32_t card, bool on) {
  const Lock lock(Enter());
  Card* found = Find(card);
  if (found == nullptr) return false;
  found->SetStorm(on);
  // Block tries the storm only as a wait begins, so one already pending has to be tried here. The
  // result is ignored, since the setting holds whether or not an interrupt was taken.
  Taken(*found, found->Storm(clock_.NowMs(), woken_));
  return true;
}

bool Bank::SetIrqPeriod(std::int32_t card, std::int64_t ms) {
  const Lock lock(Enter());
  Card* found = Find(card);
  if (found == nullptr || ms < 0 || ms > kLongestPeriodMs) return false;
  // This period is passed in microseconds, the time in milliseconds. The limit keeps the product
  // near 2.1e12, well within 64 bits.
  found->SetIrqPeriod(ms * 1000, clock_.NowMs());
  // The scheduler may be asleep until a later event, or with no deadline at all, and must work out
  // its next wake-up again.
  Reschedule();
  return true;
}

bool Bank::SetInputPeriod(std::int32_t card, std::int64_t ms) {
  const Lock lock(Enter());
  Card* found = Find(card);
  // A card without change-of-state groups is refused. Unlike the interrupt period, this one is
  // passed on in milliseconds.
  if (found == nullptr || found->Settings().cosGroups == 0 || ms < 0 || ms > kLongestPeriodMs)
    return false;
  found->SetInputPeriod(ms, clock_.NowMs());
  Reschedule();
  return true;
}

bool Bank::SetTemperature(std::int32_t card, double value) {
  const Lock lock(Enter());
  Card* found = Find(card);
  if (found == nullptr || !found->IsWatchdog()) return false;
  found->SetTemperature(value);
  return true;
}

bool Bank::SetStatus(std::int32_t card, std::uint32_t value) {
  const Lock lock(Enter());
  Card* found = Find(card);
  if (found == nullptr || !found->IsWatchdog()) return false;
  found->SetStatus(value);
  return true;
}

void Bank::SetRebootSucceeds(bool succeeds) {
  const Lock lock(Enter());
  rebootSucceeds_ = succeeds;
}

bool Bank::ExpireWatchdog(std::int32_t card) {
  const Lock lock(Enter());
  Card* found = Find(card);
  // The last operand acts on the card, so it must stay behind the checks.
  if (found == nullptr || !found->IsWatchdog() || !found->ExpireWatchdog(clock_.NowMs(), woken_))
    return false;
  // The time-out's interrupt may have begun a late completion.
  if (found->CompletesLate()) Reschedule();
  return true;
}

int Bank::CardCount() {
  const Lock lock(Enter());
  return static_cast<int>(cards_.size());
}

bool Bank::DescribeCard(std::int32_t card, CardsimCardState& state) {
  const Lock lock(Enter());
  const Card* found = Find(card);
  if (found == nullptr) return false;
  const CardSettings& settings = found->Settings();
  state = {};
  state.deviceId = settings.deviceId;
  state.base = settings.base;
  // copy writes no terminator; the zeroed state and the byte held back supply it, even for a name
  // cut short.
  settings.name.copy(state.name, std::min(settings.name.size(), sizeof state.name - 1));
  state.cosGroups = settings.cosGroups;
  state.watchdog = found->IsWatchdog() ? 1 : 0;
  state.queryFails = settings.queryFails ? 1 : 0;
  // A pending wait is reported ahead of an armed action; with neither, pending keeps its zero.
  if (const Waiter* wait = found->PendingWait()) {
    state.pending = wait->changeOfStateOnly ? kCardsimCosWaitPending : kCardsimWaitPending;
  } else if (found->ArmedAction()) {
    state.pending = kCardsimHandlerArmed;
    state.armedAction = *found->ArmedAction();
  }
  state.watchdogStarted = found->WatchdogStarted() ? 1 : 0;
  state.timeoutMs = found->WatchdogTimeoutMs();
  const std::optional<std::int64_t> timeOutAt = found->TimeOutAtMs();
  // With the time-out at 5000 and the clock at 4200 this gives 800; -1 means no time-out is set.
  state.timeLeftMs = timeOutAt ? *timeOutAt - clock_.NowMs() : -1;
  state.runningFlag = found->RunningFlag();
  return true;
}

bool Bank::DescribeStats(std::int32_t card, CardsimCardStats& stats) {
  const Lock lock(Enter());
  const Card* found = Find(card);
  if (found == nullptr) return false;
  const CardStats& counted = found->Stats();
  using End = CardStats::WaitEnd;
  stats = {};
  stats.interruptsRaised = counted.Raised();
  stats.interruptsTaken = counted.Taken();
  stats.interruptsHandled = counted.Handled();
  // What was neither taken nor handled: 10 raised, 7 taken and 2 handled leave 1 lost.
  stats.interruptsLost = counted.Raised() - counted.Taken() - counted.Handled();
  stats.waitsBegun = counted.WaitsBegun();
  stats.waitsInterrupted = counted.WaitsEnded(End::Interrupt);
  stats.waitsAborted = counted.WaitsEnded(End::Aborted);
  stats.waitsFailed = counted.WaitsEnded(End::Failed);
  stats.waitsRefused = counted.WaitsEnded(End::Refused);
  stats.waitsUnderWay = counted.WaitsUnderWay();
  const GapHistogram& gaps = counted.RearmGaps();
  stats.gaps = gaps.Count();
  stats.gapMedianUs = gaps.Quantile(0.5);
  stats.gap99thUs = gaps.Quantile(0.99);
  stats.gapWorstUs = gaps.Worst();
  return true;
}

void Bank::ResetStats() {
  const Lock lock(Enter());
  for (Card& card : cards_) card.Stats().Reset();
}

bool Bank::WaitUntilPending(std::int32_t card, int timeoutMs) {
  Lock lock = Enter();
  const Card* found = AwaitPending(lock, card, timeoutMs);
  // AwaitPending returns the card after a time-out too, so the request is checked again, under the
  // same lock.
  return found != nullptr && found->HasPending();
}

bool Bank::HasPending(std::int32_t card) {
  const Lock lock(Enter());
  const Card* found = Find(card);
  return found != nullptr && found->HasPending();
}

void Bank::SetPort(std::uint32_t port, std::uint8_t value) {
  const Lock lock(Enter());
  ports_[port] = value;
}

void Bank::StartTrace() {
  const Lock lock(Enter());
  trace_.Start();
}

std::size_t Bank::TakeTrace(char* buffer, std::size_t size) {
  const Lock lock(Enter());
  return trace_.Take(buffer, size);
}

// The mutex is free between TakeTrace and this call, so other calls may have reached the trace
// meanwhile.
void Bank::GiveBackTrace(std::string_view taken) {
  const Lock lock(Enter());
  trace_.GiveBack(taken);
}

void Bank::StopTrace() {
  const Lock lock(Enter());
  trace_.Stop();
}

int Bank::RebootRequests() {
  const Lock lock(Enter());
  return rebootRequests_;
}

// Gives -1 for an unknown card.
int Bank::LastWatchdogAction(std::int32_t card) {
  const Lock lock(Enter());
  const Card* found = Find(card);
  return found != nullptr ? found->LastWatchdogAction() : -1;
}

}  // namespace cardsim
