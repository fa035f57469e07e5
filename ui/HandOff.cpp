#include "ui/HandOff.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>

#include "ui/LoopProbe.h"

namespace ui {

namespace {
std::uintptr_t IdOf(const void* pending) { return reinterpret_cast<std::uintptr_t>(pending); }
}  // namespace

// A report waiting for the window's thread while its worker blocks in Run. Shared, so the
// window's thread can still wake the worker after the worker has seen the outcome and returned.
struct HandOff::Pending {
  explicit Pending(FunctionRef<void()> r) : report(r) {}

  FunctionRef<void()> report;
  threading::ConditionVariable finished;
  std::optional<Outcome> outcome;  // guarded by the hand-off's mutex
};

HandOff::HandOff(std::function<void()> wake) : wake_(std::move(wake)) {}

bool HandOff::Run(FunctionRef<void()> report) {
  const auto pending = std::make_shared<Pending>(report);
  {
    const std::lock_guard lock(mutex_);
    if (closed_) return false;
    queue_.push_back(pending);
    ++waking_;
  }
  NoteLoop(LoopEvent::ReportQueued, IdOf(pending.get()));
  // Outside the lock, so the window's thread it wakes finds the lock free; Close waits for it.
  if (wake_) wake_();
  queued_.notify_one();

  std::unique_lock lock(mutex_);
  if (--waking_ == 0 && closed_) wakesDone_.notify_all();
  pending->finished.wait(lock, [&] { return pending->outcome.has_value(); });
  const bool done = *pending->outcome == Outcome::Done;
  lock.unlock();
  NoteLoop(LoopEvent::ReportReleased, IdOf(pending.get()));
  return done;
}

HandOff::Batch HandOff::RunPending(std::chrono::steady_clock::time_point until) {
  std::unique_lock lock(mutex_);
  // Only what is queued now: a worker released here may queue again at once, and the window's
  // thread must get back to its loop. At least one report a batch, so a slow one stalls none.
  const std::size_t size = queue_.size();
  for (std::size_t ran = 0; ran < size && !queue_.empty(); ++ran) {
    if (ran > 0 && std::chrono::steady_clock::now() >= until) return {true, true};
    const std::shared_ptr<Pending> pending = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    NoteLoop(LoopEvent::ReportStarted, IdOf(pending.get()));
    pending->report();
    NoteLoop(LoopEvent::ReportFinished, IdOf(pending.get()));
    Finish(*pending, Outcome::Done);
    lock.lock();
  }
  return {size > 0, false};
}

void HandOff::Finish(Pending& pending, Outcome outcome) {
  {
    const std::lock_guard lock(mutex_);
    pending.outcome = outcome;
  }
  pending.finished.notify_one();
}

void HandOff::Close() {
  std::deque<std::shared_ptr<Pending>> dropped;
  {
    std::unique_lock lock(mutex_);
    closed_.store(true, std::memory_order_release);
    dropped.swap(queue_);
    // A wake is short and never blocks: once it is over, none can reach a window that is gone.
    wakesDone_.wait(lock, [&] { return waking_ == 0; });
  }
  for (const std::shared_ptr<Pending>& pending : dropped) Finish(*pending, Outcome::Dropped);
}

bool HandOff::WaitForReport(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  return queued_.wait_until(lock, deadline, [&] { return !queue_.empty(); });
}

namespace {

struct CurrentSlot {
  threading::Mutex mutex;
  std::shared_ptr<HandOff> handOff;  // guarded by mutex
};

CurrentSlot& Current() {
  static CurrentSlot slot;
  return slot;
}

}  // namespace

std::shared_ptr<HandOff> CurrentHandOff() {
  CurrentSlot& slot = Current();
  const std::lock_guard lock(slot.mutex);
  return slot.handOff;
}

void SetCurrentHandOff(std::shared_ptr<HandOff> handOff) {
  CurrentSlot& slot = Current();
  const std::lock_guard lock(slot.mutex);
  slot.handOff = std::move(handOff);
}

}  // namespace ui
