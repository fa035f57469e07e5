#include "sim/Bank.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <optional>
#include <thread>
#include <utility>

#include "driver/KEVRA32.h"
#include "driver/LastError.h"
#include "sim/AnsiText.h"
#include "sim/BankFile.h"
#include "sim/CardSimControl.h"
#include "sim/CardStats.h"
#include "sim/Platform.h"

namespace cardsim {

namespace {

// The driver's error codes (the system's own numbers).
constexpr std::uint32_t kBusy = 1;          // the card already has a pending request
constexpr std::uint32_t kNoSuchCard = 20;   // card index out of range
constexpr std::uint32_t kQueryFailed = 31;  // the card does not answer
constexpr std::uint32_t kBadArgument = 87;  // a null pointer, a group count the card lacks
constexpr std::uint32_t kAborted = 995;     // AbortRequest, or the bank was replaced

constexpr double kLongestTimeMs = 0x7FFFFFFF;
constexpr std::int64_t kLongestPeriodMs = 0x7FFFFFFF;  // as a scenario file allows

std::uint32_t Fail(std::uint32_t error) {
  SetLastError(error);
  return 0;
}

// The bank a program starts with: a recording's, a scenario's, or the demo's.
LoadedScenario StartingBank() {
  // Read once, on the first call; nothing in the bank or its callers sets the environment.
  std::optional<LoadedFile> named =
      LoadNamedFile(std::getenv(kScenarioVariable),  // NOLINT(concurrency-mt-unsafe)
                    std::getenv(kReplayVariable));   // NOLINT(concurrency-mt-unsafe)
  return named ? std::move(named->loaded) : LoadedScenario{DemoScenario(), {}};
}

// A watchdog time argument, read as milliseconds.
std::int64_t Milliseconds(double time) {
  if (!(time > 0)) return 0;  // also NaN
  return std::llround(std::min(time, kLongestTimeMs));
}

}  // namespace

Bank& Bank::Get() {
  static Bank* const bank = [] {
    auto* made = new Bank;
    made->Load(StartingBank());
    // Its threads call Get(), which waits for this to return.
    OpenControlChannel();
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

void Bank::CatchUp() {
  const std::int64_t now = clock_.NowUs();
  caughtUpUs_ = now;
  for (Due due = NextDue(); due.card != nullptr && due.atUs <= now; due = NextDue()) {
    due.card->RunNextEvent(woken_);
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
  Lock lock(*this);
  for (;;) {
    CatchUp();
    if (lock.WakeEnded()) continue;
    const Due next = NextDue();
    if (next.card != nullptr && !clock_.IsManual()) {
      scheduleChanged_.wait_until(lock.Held(), Clock::RealTimePoint(next.atUs));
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
    Fail(kNoSuchCard);
  } else if (!found->IsWatchdog()) {
    Fail(kBadArgument);
    found = nullptr;
  }
  return found;
}

const replay::Call* Bank::Replayed(std::string_view op, std::int32_t card) {
  return replay_ ? replay_->Match(op, card, clock_.NowMs()) : nullptr;
}

void Bank::ReplayWait(std::string_view op, std::int32_t card, std::uint32_t groups) {
  if (replay_) replay_->BeginWait(op, card, groups, clock_.NowMs());
}

std::uint32_t Bank::Block(Lock& lock, Card& card, const std::shared_ptr<Waiter>& waiter) {
  if (card.HasPending()) {
    card.Stats().WaitEnded(CardStats::WaitEnd::Refused);
    return kBusy;
  }
  // A load while the mutex is free replaces the card with every other.
  const std::uint64_t load = loads_;
  card.AddWaiter(waiter);
  Taken(card, card.Storm(caughtUpUs_ / 1000, woken_));
  // Told with the mutex free, so a watcher woken at once need not block on it straight away.
  lock.Unlock();
  pendingChanged_.notify_all();
  lock.Relock();
  waiter->woken.wait(lock.Held(), [&] { return waiter->outcome != Waiter::Outcome::Pending; });
  const bool aborted = waiter->outcome == Waiter::Outcome::Aborted;
  if (loads_ != load) return aborted ? kAborted : 0;
  if (aborted) {
    card.Stats().WaitEnded(CardStats::WaitEnd::Aborted);
    return kAborted;
  }
  if (waiter->outcome == Waiter::Outcome::Failed) {
    card.Stats().WaitEnded(CardStats::WaitEnd::Failed);
    return waiter->error;
  }
  card.Stats().WaitInterrupted(clock_.NowUs());
  return 0;
}

std::uint32_t Bank::WaitFailed(Card& card, std::uint32_t error) {
  card.Stats().WaitEnded(CardStats::WaitEnd::Failed);
  return Fail(error);
}

std::uint32_t Bank::GetNumCards() {
  const Lock lock(Enter());
  trace_.Add<driver::operations::GetNumCards>();
  if (const replay::Call* recorded = Replayed("GetNumCards", -1))
    return static_cast<std::uint32_t>(recorded->result);
  return static_cast<std::uint32_t>(cards_.size());
}

std::uint32_t Bank::QueryCardInfo(std::int32_t card, std::uint32_t* deviceId, std::uint32_t* base,
                                  std::uint32_t* nameSize, char* name) {
  const Lock lock(Enter());
  trace_.Add<driver::operations::QueryCardInfo>(card, deviceId, base, nameSize, name);
  if (const replay::Call* recorded = Replayed("QueryCardInfo", card))
    return replay::AnswerQuery(*recorded, deviceId, base, nameSize, name);
  const Card* found = Find(card);
  if (found == nullptr) return Fail(kNoSuchCard);
  if (deviceId == nullptr || base == nullptr || nameSize == nullptr ||
      (name == nullptr && *nameSize > 0)) {
    return Fail(kBadArgument);
  }
  const CardSettings& settings = found->Settings();
  if (settings.queryFails) return Fail(kQueryFailed);
  *deviceId = settings.deviceId;
  *base = settings.base;
  if (*nameSize > 0) {
    const std::size_t copied = std::min<std::size_t>(settings.name.size(), *nameSize - 1);
    std::memcpy(name, settings.name.data(), copied);
    name[copied] = '\0';
  }
  *nameSize = static_cast<std::uint32_t>(settings.name.size() + 1);
  return 1;
}

std::uint32_t Bank::WaitForIRQ(std::int32_t card) {
  const auto waiter = std::make_shared<Waiter>(false);
  Lock lock = Enter();
  trace_.Add<driver::operations::WaitForIRQ>(card);
  ReplayWait("WaitForIRQ", card, 0);
  Card* found = Find(card);
  if (found == nullptr) return Fail(kNoSuchCard);
  found->Stats().WaitBegun(caughtUpUs_);
  if (const std::uint32_t fault = found->TakeWaitFault()) return WaitFailed(*found, fault);
  const std::uint32_t error = Block(lock, *found, waiter);
  return error != 0 ? Fail(error) : 1;
}

std::uint32_t Bank::COSWaitForIRQ(std::int32_t card, std::uint32_t groups, std::uint8_t* data) {
  const auto waiter = std::make_shared<Waiter>(true);
  Lock lock = Enter();
  trace_.Add<driver::operations::COSWaitForIRQ>(card, groups, data);
  ReplayWait("COSWaitForIRQ", card, groups);
  Card* found = Find(card);
  if (found == nullptr) return Fail(kNoSuchCard);
  found->Stats().WaitBegun(caughtUpUs_);
  if (const std::uint32_t fault = found->TakeWaitFault()) return WaitFailed(*found, fault);
  if (groups == 0 || groups != found->Settings().cosGroups || data == nullptr)
    return WaitFailed(*found, kBadArgument);
  const std::uint32_t error = Block(lock, *found, waiter);
  if (error != 0) return Fail(error);
  // The waiting thread fills its own buffer, from what its interrupt saw.
  std::copy(waiter->inputs.begin(), waiter->inputs.end(), data);
  return 1;
}

std::uint32_t Bank::AbortRequest(std::int32_t card) {
  const Lock lock(Enter());
  trace_.Add<driver::operations::AbortRequest>(card);
  Replayed("AbortRequest", card);
  Card* found = Find(card);
  return found != nullptr && found->Abort(woken_) ? 1 : 0;
}

std::uint32_t Bank::WDGInit(std::int32_t card) {
  const Lock lock(Enter());
  trace_.Add<driver::operations::WDGInit>(card);
  Replayed("WDGInit", card);
  return FindWatchdog(card) != nullptr ? 1 : 0;
}

std::uint32_t Bank::WDGHandleIRQ(std::int32_t card, std::uint32_t action) {
  const Lock lock(Enter());
  trace_.Add<driver::operations::WDGHandleIRQ>(card, action);
  Replayed("WDGHandleIRQ", card);
  Card* found = FindWatchdog(card);
  if (found == nullptr) return 0;
  if (found->HasPending()) return Fail(kBusy);
  found->ArmWatchdogHandler(action);
  pendingChanged_.notify_all();
  return 1;
}

double Bank::WDGSetTimeout(std::int32_t card, double time, double clockRate) {
  const Lock lock(Enter());
  trace_.Add<driver::operations::WDGSetTimeout>(card, time, clockRate);
  Replayed("WDGSetTimeout", card);
  Card* found = FindWatchdog(card);
  if (found == nullptr) return 0;
  found->SetWatchdogTimeout(Milliseconds(time));
  return time;
}

double Bank::WDGSetResetDuration(std::int32_t card, double duration, double clockRate) {
  // Nothing ever resets, so the duration only shows in the trace.
  const Lock lock(Enter());
  trace_.Add<driver::operations::WDGSetResetDuration>(card, duration, clockRate);
  Replayed("WDGSetResetDuration", card);
  return FindWatchdog(card) != nullptr ? duration : 0;
}

std::uint32_t Bank::WDGStart(std::int32_t card) {
  const Lock lock(Enter());
  trace_.Add<driver::operations::WDGStart>(card);
  Replayed("WDGStart", card);
  Card* found = FindWatchdog(card);
  if (found == nullptr) return 0;
  found->StartWatchdog(clock_.NowMs());
  Reschedule();
  return 1;
}

std::uint32_t Bank::WDGStop(std::int32_t card) {
  const Lock lock(Enter());
  trace_.Add<driver::operations::WDGStop>(card);
  Replayed("WDGStop", card);
  Card* found = FindWatchdog(card);
  if (found == nullptr) return 0;
  found->StopWatchdog();
  return 1;
}

std::uint32_t Bank::WDGPet(std::int32_t card) {
  const Lock lock(Enter());
  trace_.Add<driver::operations::WDGPet>(card);
  Replayed("WDGPet", card);
  Card* found = FindWatchdog(card);
  if (found == nullptr) return 0;
  found->PetWatchdog(clock_.NowMs());
  return 1;
}

double Bank::WDGReadTemp(std::int32_t card) {
  const Lock lock(Enter());
  trace_.Add<driver::operations::WDGReadTemp>(card);
  if (const replay::Call* recorded = Replayed("WDGReadTemp", card)) return recorded->result;
  const Card* found = FindWatchdog(card);
  return found != nullptr ? found->Settings().temperature : 0;
}

std::uint32_t Bank::WDGReadStatus(std::int32_t card) {
  const Lock lock(Enter());
  trace_.Add<driver::operations::WDGReadStatus>(card);
  if (const replay::Call* recorded = Replayed("WDGReadStatus", card))
    return static_cast<std::uint32_t>(recorded->result);
  const Card* found = FindWatchdog(card);
  return found != nullptr ? found->Settings().status : 0;
}

std::uint32_t Bank::EmergencyReboot() {
  const Lock lock(Enter());
  trace_.Add<driver::operations::EmergencyReboot>();
  ++rebootRequests_;
  if (const replay::Call* recorded = Replayed("EmergencyReboot", -1))
    return static_cast<std::uint32_t>(recorded->result);
  return rebootSucceeds_ ? 1 : 0;
}

std::uint16_t Bank::InPortB(std::uint32_t port) {
  const Lock lock(Enter());
  trace_.Add<driver::operations::InPortB>(port);
  if (portDriverMissing_) return kPortDriverMissing;
  const auto stored = ports_.find(port);
  std::uint8_t value = stored != ports_.end() ? stored->second : 0;
  const auto flagCard = std::find_if(cards_.begin(), cards_.end(), [&](const Card& card) {
    return card.IsWatchdog() && port == card.Settings().base + 4;
  });
  if (flagCard != cards_.end()) {
    value = static_cast<std::uint8_t>((value & ~1U) | flagCard->RunningFlag());
  }
  return value;
}

void Bank::OutPortB(std::uint32_t port, std::uint8_t value) {
  const Lock lock(Enter());
  trace_.Add<driver::operations::OutPortB>(port, value);
  ports_[port] = value;
}

void Bank::Load(const LoadedScenario& loaded) {
  if (!loaded.error.empty()) ReportError(loaded.error);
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
  StartReplay(loaded.scenario.replay, now);
  if (NextDue().card != nullptr) Reschedule();
}

void Bank::UseManualClock() {
  const Lock lock(Enter());
  clock_.UseManual();
  if (schedulerStarted_) scheduleChanged_.notify_one();
}

void Bank::AdvanceClockTo(std::int64_t nowMs) {
  const Lock lock(*this);
  clock_.AdvanceTo(nowMs);
  CatchUp();
}

std::int64_t Bank::NowMs() {
  const Lock lock(Enter());
  return clock_.NowMs();
}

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

bool Bank::Taken(const Card& card, bool taken) {
  if (taken && card.CompletesLate()) Reschedule();
  return taken;
}

bool Bank::FailWait(std::int32_t card, std::uint32_t nth, std::uint32_t error) {
  const Lock lock(Enter());
  Card* found = Find(card);
  if (found == nullptr || (nth != 0 && error == 0)) return false;
  found->FailWait(nth, error);
  return true;
}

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
  Taken(*found, found->Storm(clock_.NowMs(), woken_));
  return true;
}

bool Bank::SetIrqPeriod(std::int32_t card, std::int64_t ms) {
  const Lock lock(Enter());
  Card* found = Find(card);
  if (found == nullptr || ms < 0 || ms > kLongestPeriodMs) return false;
  found->SetIrqPeriod(ms * 1000, clock_.NowMs());
  Reschedule();
  return true;
}

bool Bank::SetInputPeriod(std::int32_t card, std::int64_t ms) {
  const Lock lock(Enter());
  Card* found = Find(card);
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
  settings.name.copy(state.name, std::min(settings.name.size(), sizeof state.name - 1));
  state.cosGroups = settings.cosGroups;
  state.watchdog = found->IsWatchdog() ? 1 : 0;
  state.queryFails = settings.queryFails ? 1 : 0;
  if (const Waiter* wait = found->PendingWait()) {
    state.pending = wait->changeOfStateOnly ? kCardsimCosWaitPending : kCardsimWaitPending;
  } else if (found->ArmedAction()) {
    state.pending = kCardsimHandlerArmed;
    state.armedAction = *found->ArmedAction();
  }
  state.watchdogStarted = found->WatchdogStarted() ? 1 : 0;
  state.timeoutMs = found->WatchdogTimeoutMs();
  const std::optional<std::int64_t> timeOutAt = found->TimeOutAtMs();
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

Card* Bank::AwaitPending(Lock& lock, std::int32_t card, int timeoutMs) {
  lock.WakeEnded();
  pendingChanged_.wait_for(lock.Held(), std::chrono::milliseconds(timeoutMs), [&] {
    const Card* found = Find(card);
    return found != nullptr && found->HasPending();
  });
  return Find(card);
}

bool Bank::WaitUntilPending(std::int32_t card, int timeoutMs) {
  Lock lock = Enter();
  const Card* found = AwaitPending(lock, card, timeoutMs);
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

void Bank::StartReplay(const ReplaySettings& settings, std::int64_t nowMs) {
  replay_.reset();
  if (!settings.recording) return;
  replay_ = std::make_unique<replay::Replay>(settings, nowMs);
  for (std::size_t card = 0; card < cards_.size(); ++card)
    cards_[card].Replay(replay::Timeline(settings, card, nowMs));
}

std::vector<std::string> Bank::DescribeReplay() {
  const Lock lock(Enter());
  if (!replay_) return {"the bank replays no recording"};
  std::vector<const replay::Timeline*> timelines;
  for (const Card& card : cards_) timelines.push_back(&*card.Timeline());
  return replay_->Describe(timelines, clock_.NowMs());
}

int Bank::LastWatchdogAction(std::int32_t card) {
  const Lock lock(Enter());
  const Card* found = Find(card);
  return found != nullptr ? found->LastWatchdogAction() : -1;
}

}  // namespace cardsim
