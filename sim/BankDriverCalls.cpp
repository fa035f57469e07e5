/*
 * Answers the driver's operations from simulated cards, or from a recording when a replay has an
 * answer for the call. Each operation takes the lock through Enter() and adds itself to the trace
 * before any check, so refused calls show there too. A recorded answer then goes ahead of the
 * model's, except that waits and AbortRequest also act on the card, since a real thread may be
 * blocked on it. Cards, ports, trace and replay are state shared under that one lock.
 */
#include "sim/Bank.h"

// The driver's operations, as the panel calls them through TALWDM.dll and KEVRA32.dll.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "driver/CardPorts.h"
#include "driver/Errors.h"
#include "driver/KEVRA32.h"

namespace cardsim {

namespace ops = driver::operations;

namespace {

// A recorded result as the operation returns it; an integer wider than the result keeps its low
// bits, as the ABI would pass them.
template <class Operation>
typename Operation::Result ResultOf(const replay::Call& recorded) {
  using Result = typename Operation::Result;
  if constexpr (std::is_floating_point_v<Result>) {
    return recorded.result;
  } else {
    // Going through a 64-bit integer makes the narrowing wrap: a recorded -1 comes back as
    // 0xFFFFFFFF from a std::uint32_t operation. Casting an out-of-range floating value straight
    // to an unsigned type would be undefined.
    return static_cast<Result>(static_cast<std::int64_t>(recorded.result));
  }
}

constexpr double kLongestTimeMs = 0x7FFFFFFF;

// A watchdog time argument, read as milliseconds.
std::int64_t Milliseconds(double time) {
  if (!(time > 0)) return 0;  // also NaN
  // The cap comes before the rounding, since llround has no defined result beyond its range:
  // infinity gives 2147483647, 2.5 gives 3 and 0.4 gives 0.
  return std::llround(std::min(time, kLongestTimeMs));
}

}  // namespace

std::uint32_t Bank::GetNumCards() {
  const Lock lock(Enter());
  trace_.Add<ops::GetNumCards>();
  if (const replay::Call* recorded = Recorded<ops::GetNumCards>(-1))
    return ResultOf<ops::GetNumCards>(*recorded);
  return static_cast<std::uint32_t>(cards_.size());
}

std::uint32_t Bank::QueryCardInfo(std::int32_t card, std::uint32_t* deviceId, std::uint32_t* base,
                                  std::uint32_t* nameSize, char* name) {
  const Lock lock(Enter());
  trace_.Add<ops::QueryCardInfo>(card, deviceId, base, nameSize, name);
  if (const replay::Call* recorded = Recorded<ops::QueryCardInfo>(card))
    return replay::AnswerQuery(*recorded, deviceId, base, nameSize, name);
  const Card* found = Find(card);
  if (found == nullptr) return Fail(driver::kNoSuchCard);
  if (deviceId == nullptr || base == nullptr || nameSize == nullptr ||
      (name == nullptr && *nameSize > 0)) {
    return Fail(driver::kBadArgument);
  }
  const CardSettings& settings = found->Settings();
  if (settings.queryFails) return Fail(driver::kCardFailed);
  *deviceId = settings.deviceId;
  *base = settings.base;
  // A size of 0 must skip this block: *nameSize - 1 would wrap to 4294967295. For a five-letter
  // name and a size of 4, three letters and the terminator are copied, and *nameSize then becomes
  // 6, the full need, so the caller can see the cut.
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
  trace_.Add<ops::WaitForIRQ>(card);
  Card* found = Find(card);
  const replay::Call* recorded = RecordedWait<ops::WaitForIRQ>(card, 0, found);
  if (found == nullptr) return Fail(driver::kNoSuchCard);
  found->Stats().WaitBegun(caughtUpUs_);
  // Must run once per wait, because it counts down: after FailWait(3, e) two waits get 0 and go
  // on, the third gets e, and later ones are unaffected.
  if (const std::uint32_t fault = found->TakeWaitFault()) return WaitFailed(*found, fault);
  const std::uint32_t error = recorded != nullptr ? ReplayWait(lock, *found, *recorded, waiter)
                                                  : Block(lock, *found, waiter);
  return error != 0 ? Fail(error) : 1;
}

std::uint32_t Bank::COSWaitForIRQ(std::int32_t card, std::uint32_t groups, std::uint8_t* data) {
  const auto waiter = std::make_shared<Waiter>(true);
  Lock lock = Enter();
  trace_.Add<ops::COSWaitForIRQ>(card, groups, data);
  Card* found = Find(card);
  const replay::Call* recorded = RecordedWait<ops::COSWaitForIRQ>(card, groups, found);
  if (found == nullptr) return Fail(driver::kNoSuchCard);
  found->Stats().WaitBegun(caughtUpUs_);
  if (const std::uint32_t fault = found->TakeWaitFault()) return WaitFailed(*found, fault);
  // The zero test matters: a card without change of state has cosGroups 0, so groups 0 would
  // otherwise match it. The buffer needs room for groups × 3 bytes, 6 for 2 groups.
  if (groups == 0 || groups != found->Settings().cosGroups || data == nullptr)
    return WaitFailed(*found, driver::kBadArgument);
  const std::uint32_t error = recorded != nullptr ? ReplayWait(lock, *found, *recorded, waiter)
                                                  : Block(lock, *found, waiter);
  if (error != 0) return Fail(error);
  // The waiting thread fills its own buffer, from what its interrupt saw.
  std::copy(waiter->inputs.begin(), waiter->inputs.end(), data);
  return 1;
}

std::uint32_t Bank::AbortRequest(std::int32_t card) {
  const Lock lock(Enter());
  trace_.Add<ops::AbortRequest>(card);
  const replay::Call* recorded = Recorded<ops::AbortRequest>(card);
  Card* found = Find(card);
  // Runs even when an answer is recorded, or a thread blocked on the card would stay there; the
  // recorded value changes only what the caller is told. An armed watchdog handler is dropped the
  // same way.
  const bool aborted = found != nullptr && found->Abort(woken_);
  ReplayAbort(card, aborted);
  if (recorded != nullptr) return ResultOf<ops::AbortRequest>(*recorded);
  return aborted ? 1 : 0;
}

std::uint32_t Bank::WDGInit(std::int32_t card) {
  const Lock lock(Enter());
  trace_.Add<ops::WDGInit>(card);
  if (const replay::Call* recorded = Recorded<ops::WDGInit>(card))
    return ResultOf<ops::WDGInit>(*recorded);
  return FindWatchdog(card) != nullptr ? 1 : 0;
}

std::uint32_t Bank::WDGHandleIRQ(std::int32_t card, std::uint32_t action) {
  const Lock lock(Enter());
  trace_.Add<ops::WDGHandleIRQ>(card, action);
  if (const replay::Call* recorded = Recorded<ops::WDGHandleIRQ>(card))
    return ResultOf<ops::WDGHandleIRQ>(*recorded);
  Card* found = FindWatchdog(card);
  if (found == nullptr) return 0;
  // A card has one request slot, shared by blocked waits and the armed handler, so arming over
  // either is refused rather than replacing it.
  if (found->HasPending()) return Fail(driver::kAlreadyPending);
  found->ArmWatchdogHandler(action);
  // Unlike a wait, arming returns at once; threads waiting on pendingChanged_ must be told here
  // that the card now has a request.
  pendingChanged_.notify_all();
  return 1;
}

double Bank::WDGSetTimeout(std::int32_t card, double time, double clockRate) {
  const Lock lock(Enter());
  trace_.Add<ops::WDGSetTimeout>(card, time, clockRate);
  if (const replay::Call* recorded = Recorded<ops::WDGSetTimeout>(card))
    return ResultOf<ops::WDGSetTimeout>(*recorded);
  Card* found = FindWatchdog(card);
  if (found == nullptr) return 0;
  // Only the stored timeout changes; a deadline already running stays where it is. The caller gets
  // its own time back, not the rounded one: 0.4 stores 0 ms and returns 0.4.
  found->SetWatchdogTimeout(Milliseconds(time));
  return time;
}

double Bank::WDGSetResetDuration(std::int32_t card, double duration, double clockRate) {
  // Nothing ever resets, so the duration only shows in the trace.
  const Lock lock(Enter());
  trace_.Add<ops::WDGSetResetDuration>(card, duration, clockRate);
  if (const replay::Call* recorded = Recorded<ops::WDGSetResetDuration>(card))
    return ResultOf<ops::WDGSetResetDuration>(*recorded);
  return FindWatchdog(card) != nullptr ? duration : 0;
}

std::uint32_t Bank::WDGStart(std::int32_t card) {
  const Lock lock(Enter());
  trace_.Add<ops::WDGStart>(card);
  if (const replay::Call* recorded = Recorded<ops::WDGStart>(card))
    return ResultOf<ops::WDGStart>(*recorded);
  Card* found = FindWatchdog(card);
  if (found == nullptr) return 0;
  found->StartWatchdog(clock_.NowMs());
  // The new deadline may fall before whatever was due next, so the schedule is worked out again.
  Reschedule();
  return 1;
}

std::uint32_t Bank::WDGStop(std::int32_t card) {
  const Lock lock(Enter());
  trace_.Add<ops::WDGStop>(card);
  if (const replay::Call* recorded = Recorded<ops::WDGStop>(card))
    return ResultOf<ops::WDGStop>(*recorded);
  Card* found = FindWatchdog(card);
  if (found == nullptr) return 0;
  // Clears only running_: an armed handler stays armed and the port's running flag keeps its
  // value.
  found->StopWatchdog();
  return 1;
}

std::uint32_t Bank::WDGPet(std::int32_t card) {
  const Lock lock(Enter());
  trace_.Add<ops::WDGPet>(card);
  if (const replay::Call* recorded = Recorded<ops::WDGPet>(card))
    return ResultOf<ops::WDGPet>(*recorded);
  Card* found = FindWatchdog(card);
  if (found == nullptr) return 0;
  found->PetWatchdog(clock_.NowMs());
  return 1;
}

double Bank::WDGReadTemp(std::int32_t card) {
  const Lock lock(Enter());
  trace_.Add<ops::WDGReadTemp>(card);
  if (const replay::Call* recorded = Recorded<ops::WDGReadTemp>(card))
    return ResultOf<ops::WDGReadTemp>(*recorded);
  const Card* found = FindWatchdog(card);
  return found != nullptr ? found->Settings().temperature : 0;
}

std::uint32_t Bank::WDGReadStatus(std::int32_t card) {
  const Lock lock(Enter());
  trace_.Add<ops::WDGReadStatus>(card);
  if (const replay::Call* recorded = Recorded<ops::WDGReadStatus>(card))
    return ResultOf<ops::WDGReadStatus>(*recorded);
  const Card* found = FindWatchdog(card);
  return found != nullptr ? found->Settings().status : 0;
}

std::uint32_t Bank::EmergencyReboot() {
  const Lock lock(Enter());
  trace_.Add<ops::EmergencyReboot>();
  // Ahead of the replay's answer, so replayed requests are counted too.
  ++rebootRequests_;
  if (const replay::Call* recorded = Recorded<ops::EmergencyReboot>(-1))
    return ResultOf<ops::EmergencyReboot>(*recorded);
  return rebootSucceeds_ ? 1 : 0;
}

std::uint16_t Bank::InPortB(std::uint32_t port) {
  const Lock lock(Enter());
  trace_.Add<ops::InPortB>(port);
  if (const replay::Call* recorded = Recorded<ops::InPortB>(port))
    return ResultOf<ops::InPortB>(*recorded);
  if (portDriverMissing_) return kPortDriverMissing;
  // Using find rather than [] keeps a read from adding an entry; a port with nothing stored starts
  // from 0.
  const auto stored = ports_.find(port);
  std::uint8_t value = stored != ports_.end() ? stored->second : 0;
  const auto flagCard = std::find_if(cards_.begin(), cards_.end(), [&](const Card& card) {
    return card.IsWatchdog() && port == card.Settings().base + driver::kWatchdogFlagOffset;
  });
  if (flagCard != cards_.end()) {
    // Only bit 0 is replaced: a stored 0xA5 reads 0xA4 after a time-out, and a stored 0x10 reads
    // 0x11 before one, even if the watchdog was never started.
    value = static_cast<std::uint8_t>((value & ~1U) | flagCard->RunningFlag());
  }
  return value;
}

void Bank::OutPortB(std::uint32_t port, std::uint8_t value) {
  const Lock lock(Enter());
  trace_.Add<ops::OutPortB>(port, value);
  if (replay_) replay_->Wrote(port, value, caughtUpUs_);
  ports_[port] = value;
}

}  // namespace cardsim
