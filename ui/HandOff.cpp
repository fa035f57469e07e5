#include "HandOff.h"

#include <utility>

namespace ui {

// A report waiting for the window's thread. It lives on the worker's stack while the worker
// blocks in Run; the worker destroys it as soon as it sees the report done or dropped.
struct HandOff::Pending {
  explicit Pending(FunctionRef<void()> r) : report(r) {}

  FunctionRef<void()> report;
  std::condition_variable finished;
  // Guarded by the hand-off's mutex.
  enum class State { Queued, Done, Dropped } state = State::Queued;
};

HandOff::HandOff(std::function<void()> wake) : wake_(std::move(wake)) {}

bool HandOff::Run(FunctionRef<void()> report) {
  Pending pending(report);
  {
    const std::lock_guard lock(mutex_);
    if (closed_) return false;
    queue_.push_back(&pending);
  }
  queued_.notify_one();
  if (wake_) wake_();

  std::unique_lock lock(mutex_);
  pending.finished.wait(lock, [&] { return pending.state != Pending::State::Queued; });
  return pending.state == Pending::State::Done;
}

void HandOff::RunPending() {
  std::unique_lock lock(mutex_);
  // Only what is queued now: a worker released here may queue again at once, and the window's
  // thread must get back to its loop.
  for (std::size_t left = queue_.size(); left > 0 && !queue_.empty(); --left) {
    Pending* pending = queue_.front();
    queue_.pop_front();
    lock.unlock();
    pending->report();
    lock.lock();
    // Under the lock: once the worker can see Done, the entry may be gone.
    pending->state = Pending::State::Done;
    pending->finished.notify_one();
  }
}

void HandOff::Close() {
  const std::lock_guard lock(mutex_);
  closed_ = true;
  for (Pending* pending : queue_) {
    pending->state = Pending::State::Dropped;
    pending->finished.notify_one();
  }
  queue_.clear();
}

bool HandOff::Closed() const {
  const std::lock_guard lock(mutex_);
  return closed_;
}

bool HandOff::WaitForReport(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  return queued_.wait_until(lock, deadline, [&] { return !queue_.empty(); });
}

namespace {

struct CurrentSlot {
  std::mutex mutex;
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
