/*
 * Plays the driver for a single card, with worker threads calling in through the C functions at
 * the end and the test steering them from its own thread. One mutex guards all state, and one
 * condition variable announces its changes. A wait publishes a shared outcome in pending_, sleeps
 * until an interrupt or abort writes to it, then records how it ended. A plan can also stop the
 * wait before it becomes pending or just before it returns, until the test releases it.
 */
#include "tests/unit/panel/HeldBank.h"

#include <chrono>
#include <cstring>
#include <mutex>

#include "driver/Errors.h"
#include "driver/KEVRA32.h"
#include "driver/LastError.h"
#include "driver/TALWDM.h"

namespace {

constexpr std::chrono::seconds kGenerous{60};
// Sorted by the panel as neither change-of-state nor watchdog, so the card gets the generic
// treatment.
constexpr std::uint32_t kGenericDevice = 0x1234;
constexpr std::uint32_t kBase = 0x280;

}  // namespace

HeldBank& HeldBank::Instance() {
  static HeldBank bank;
  return bank;
}

// Call this with no worker inside the bank: a wait still asleep would lose its link to pending_,
// and no later interrupt or abort could wake it.
void HeldBank::Reset(std::vector<Plan> plans) {
  const std::lock_guard lock(mutex_);
  plans_ = std::move(plans);
  begun_ = 0;
  held_.clear();
  releasedUpTo_ = 0;
  pending_.reset();
  ends_.clear();
  watchdog_.clear();
  aborts_ = 0;
}

bool HeldBank::WaitUntilHeld(int wait) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, kGenerous, [&] { return held_.contains(wait); });
}

bool HeldBank::Held(int wait) const {
  const std::lock_guard lock(mutex_);
  return held_.contains(wait);
}

void HeldBank::Release(int wait) {
  {
    const std::lock_guard lock(mutex_);
    // A high-water mark: releasing wait 2 also frees wait 1, and a later Release(1) takes nothing
    // back. A release may come before its wait does.
    releasedUpTo_ = std::max(releasedUpTo_, wait);
  }
  // Wakes everyone, because test and workers sleep on the same condition variable for different
  // states.
  changed_.notify_all();
}

// Far above any wait number a test reaches, so waits that begin later pass their holds too, until
// the next reset.
void HeldBank::ReleaseAll() { Release(1 << 30); }

bool HeldBank::WaitUntilPending() {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, kGenerous, [&] { return pending_ != nullptr; });
}

bool HeldBank::RaiseInterrupt() {
  {
    const std::lock_guard lock(mutex_);
    if (pending_ == nullptr) return false;
    *pending_ = Outcome::Interrupt;
    // Cleared here and not by the waiter, so an abort arriving before the worker wakes already
    // finds nothing pending.
    pending_.reset();
  }
  changed_.notify_all();
  return true;
}

bool HeldBank::Pending() const {
  const std::lock_guard lock(mutex_);
  return pending_ != nullptr || watchdog_ == "armed";
}

std::vector<std::string> HeldBank::Ends() const {
  const std::lock_guard lock(mutex_);
  return ends_;
}

std::string HeldBank::Watchdog() const {
  const std::lock_guard lock(mutex_);
  return watchdog_;
}

int HeldBank::Aborts() const {
  const std::lock_guard lock(mutex_);
  return aborts_;
}

// The lock is given up while sleeping, so other driver calls proceed during a hold. If the wait
// was already released, it passes without sleeping and WaitUntilHeld may never see it.
void HeldBank::HoldAt(std::unique_lock<threading::Mutex>& lock, int wait) {
  held_.insert(wait);
  changed_.notify_all();
  changed_.wait(lock, [&] { return releasedUpTo_ >= wait; });
  held_.erase(wait);
}

std::uint32_t HeldBank::WaitForIRQ() {
  std::unique_lock lock(mutex_);
  const int wait = ++begun_;
  // Waits count from 1 and plans from 0: with one plan, wait 1 takes plans_[0] and wait 2 gets the
  // default, no hold and no failure.
  const Plan plan = static_cast<std::size_t>(wait) <= plans_.size()
                        ? plans_[static_cast<std::size_t>(wait) - 1]
                        : Plan{};
  if (plan.hold == Hold::AtEntry) HoldAt(lock, wait);
  // Read after the entry hold, as is the pending state below, so whatever the test did during the
  // hold decides how this wait ends. A planned failure comes first and never becomes pending.
  std::uint32_t error = plan.failWith;
  if (error != 0) {
    ends_.push_back("failed " + std::to_string(error));
  } else if (pending_ != nullptr || watchdog_ == "armed") {
    error = driver::kAlreadyPending;
    ends_.push_back("refused");
  } else {
    // The waiter keeps its own reference because pending_ is dropped, and may already belong to
    // another wait, before this one wakes.
    const auto outcome = std::make_shared<Outcome>(Outcome::Pending);
    pending_ = outcome;
    changed_.notify_all();
    changed_.wait(lock, [&] { return *outcome != Outcome::Pending; });
    error = *outcome == Outcome::Interrupt ? 0 : driver::kAborted;
    ends_.push_back(error == 0 ? "interrupt" : "aborted");
  }
  // The end is recorded by now, so Ends() shows it while the caller is still held.
  if (plan.hold == Hold::BeforeReturning) HoldAt(lock, wait);
  lock.unlock();
  if (error == 0) return 1;
  SetLastError(error);
  return 0;
}

std::uint32_t HeldBank::AbortRequest() {
  {
    const std::lock_guard lock(mutex_);
    // Counts calls that find nothing to abort as well.
    ++aborts_;
    if (watchdog_ == "armed") {
      watchdog_ = "aborted";
      // No wait can be pending beside an armed handler, since each refuses the other, so there is
      // nobody to wake.
      return 1;
    }
    if (pending_ == nullptr) return 0;
    *pending_ = Outcome::Aborted;
    pending_.reset();
  }
  changed_.notify_all();
  return 1;
}

std::uint32_t HeldBank::WDGHandleIRQ() {
  const std::lock_guard lock(mutex_);
  if (pending_ != nullptr || watchdog_ == "armed") {
    // A second request while armed also fails, but leaves the first handler "armed".
    if (pending_ != nullptr) watchdog_ = "refused";
    SetLastError(driver::kAlreadyPending);
    return 0;
  }
  watchdog_ = "armed";
  return 1;
}

// The driver's operations: card 0 is the bank's; every other card does not exist.
extern "C" {

std::uint32_t GetNumCards(void) { return 1; }

std::uint32_t QueryCardInfo(std::int32_t card, std::uint32_t* deviceId, std::uint32_t* base,
                            std::uint32_t* nameSize, char* name) {
  constexpr char kName[] = "Held";
  // Refuses before writing anything, so the caller's values stay as they were. On success nameSize
  // includes the terminator: 5 for "Held".
  if (card != 0 || *nameSize < sizeof kName) return 0;
  *deviceId = kGenericDevice;
  *base = kBase;
  *nameSize = sizeof kName;
  std::memcpy(name, kName, sizeof kName);
  return 1;
}

std::uint32_t WaitForIRQ(std::int32_t card) {
  if (card == 0) return HeldBank::Instance().WaitForIRQ();
  SetLastError(driver::kNoSuchCard);
  return 0;
}

std::uint32_t COSWaitForIRQ(std::int32_t, std::uint32_t, std::uint8_t*) {
  SetLastError(driver::kBadArgument);
  return 0;
}

std::uint32_t AbortRequest(std::int32_t card) {
  return card == 0 ? HeldBank::Instance().AbortRequest() : 0;
}

std::uint32_t WDGInit(std::int32_t) { return 0; }
std::uint32_t WDGHandleIRQ(std::int32_t card, std::uint32_t) {
  return card == 0 ? HeldBank::Instance().WDGHandleIRQ() : 0;
}
// The remaining operations touch none of the bank's state, so calling them leaves a pending wait
// pending.
double WDGSetTimeout(std::int32_t, double, double) { return 0; }
double WDGSetResetDuration(std::int32_t, double, double) { return 0; }
std::uint32_t WDGStart(std::int32_t) { return 0; }
std::uint32_t WDGStop(std::int32_t) { return 0; }
std::uint32_t WDGPet(std::int32_t) { return 0; }
double WDGReadTemp(std::int32_t) { return 0; }
std::uint32_t WDGReadStatus(std::int32_t) { return 0; }
std::uint32_t EmergencyReboot(void) { return 0; }
std::uint16_t InPortB(std::uint32_t) { return 0; }
void OutPortB(std::uint32_t, std::uint8_t) {}

}  // extern "C"
