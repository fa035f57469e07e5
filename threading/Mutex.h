#pragma once

// The mutex and condition variable the bank and the window layer synchronise with. Elsewhere
// they are the standard ones. On Windows they are a critical section and a condition variable of
// our own over per-waiter events, calls every Windows from XP on has: the standard ones of a
// MinGW posix-threads build go through a POSIX layer that costs several calls of the system's
// for each of ours. The Windows pair keeps the standard interface the callers use, so a caller
// reads the same on both.
//
// A timed wait counts whole milliseconds, as kernel32's does, rounded up so it never ends before
// its deadline; threading/FineConditionVariable.h has one that counts microseconds, for the
// bank's scheduler alone.

#ifdef _WIN32

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <utility>

namespace threading {

template <class Tick>
class BasicConditionVariable;

namespace detail {

// A CRITICAL_SECTION's storage, so that this header needs no <windows.h>; its size is checked
// where the system's type is known.
struct alignas(void*) SectionStorage {
  unsigned char bytes[24];
};

class Section {
 public:
  Section() noexcept;
  ~Section();
  Section(const Section&) = delete;
  Section& operator=(const Section&) = delete;

  void Enter() noexcept;
  bool TryEnter() noexcept;
  void Leave() noexcept;

 private:
  SectionStorage storage_;
};

}  // namespace detail

class Mutex {
 public:
  Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void lock() noexcept { section_.Enter(); }
  bool try_lock() noexcept { return section_.TryEnter(); }
  void unlock() noexcept { section_.Leave(); }

 private:
  detail::Section section_;
};

namespace detail {

// An auto-reset event of a condition variable's, lent to one waiter at a time.
struct EventSlot {
  void* event;
  EventSlot* next;  // in the variable's list of spare ones
};

// One thread blocked in a wait: its node in the variable's queue, on the waiter's stack.
struct Waiter {
  EventSlot* slot = nullptr;  // set by the notify
  Waiter* next = nullptr;
  bool notified = false;
};

// The queue of waiters and the spare events behind a condition variable. A waiter queues itself
// before it lets go of the caller's mutex, so a notify that follows the unlock always finds it.
class WaiterQueue {
 public:
  WaiterQueue() = default;
  ~WaiterQueue();
  WaiterQueue(const WaiterQueue&) = delete;
  WaiterQueue& operator=(const WaiterQueue&) = delete;

  void WakeOne() noexcept;
  void WakeAll() noexcept;
  // Queues `waiter` with an event; false when the system gives no event (then it waits not).
  bool Join(Waiter& waiter) noexcept;
  // Takes `waiter` out after its wait and keeps its event for the next; `signalled` says
  // whether the wait took the event's signal.
  void Leave(Waiter& waiter, bool signalled) noexcept;

 private:
  Section guard_;  // guards the lists below
  Waiter* first_ = nullptr;
  Waiter* last_ = nullptr;
  EventSlot* spares_ = nullptr;  // events of waits that ended, for the next ones
};

// Block until `event` is set, the timed ones at most `timeout` (counted in `Tick`); true when
// the event was set. One definition for each tick, in the target that provides it.
bool WaitForever(void* event) noexcept;
template <class Tick>
bool WaitAtMost(void* event, Tick timeout) noexcept;
template <>
bool WaitAtMost(void* event, std::chrono::milliseconds timeout) noexcept;
template <>
bool WaitAtMost(void* event, std::chrono::microseconds timeout) noexcept;

}  // namespace detail

// A condition variable whose timed waits count in `Tick`.
template <class Tick>
class BasicConditionVariable {
 public:
  BasicConditionVariable() = default;
  BasicConditionVariable(const BasicConditionVariable&) = delete;
  BasicConditionVariable& operator=(const BasicConditionVariable&) = delete;

  void notify_one() noexcept { waiters_.WakeOne(); }
  void notify_all() noexcept { waiters_.WakeAll(); }

  void wait(std::unique_lock<Mutex>& lock) noexcept {
    Block(lock, [](void* event) { return detail::WaitForever(event); });
  }

  template <class Predicate>
  void wait(std::unique_lock<Mutex>& lock, Predicate done) {
    while (!done()) wait(lock);
  }

  template <class Clock, class Duration>
  std::cv_status wait_until(std::unique_lock<Mutex>& lock,
                            const std::chrono::time_point<Clock, Duration>& deadline) {
    const auto left = std::chrono::ceil<Tick>(deadline - Clock::now());
    if (left.count() > 0) {
      Block(lock, [left](void* event) { return detail::WaitAtMost(event, left); });
    }
    return Clock::now() < deadline ? std::cv_status::no_timeout : std::cv_status::timeout;
  }

  template <class Clock, class Duration, class Predicate>
  bool wait_until(std::unique_lock<Mutex>& lock,
                  const std::chrono::time_point<Clock, Duration>& deadline, Predicate done) {
    while (!done()) {
      if (wait_until(lock, deadline) == std::cv_status::timeout) return done();
    }
    return true;
  }

  template <class Rep, class Period, class Predicate>
  bool wait_for(std::unique_lock<Mutex>& lock, const std::chrono::duration<Rep, Period>& timeout,
                Predicate done) {
    return wait_until(lock, std::chrono::steady_clock::now() + timeout, std::move(done));
  }

 private:
  template <class Sleep>
  void Block(std::unique_lock<Mutex>& lock, Sleep sleep) noexcept {
    detail::Waiter waiter;
    if (!waiters_.Join(waiter)) return;  // no event to wait on: a spurious wake-up
    lock.unlock();
    const bool signalled = sleep(waiter.slot->event);
    waiters_.Leave(waiter, signalled);
    lock.lock();
  }

  detail::WaiterQueue waiters_;
};

using ConditionVariable = BasicConditionVariable<std::chrono::milliseconds>;

}  // namespace threading

#else

#include <condition_variable>
#include <mutex>

namespace threading {

using Mutex = std::mutex;
using ConditionVariable = std::condition_variable;

}  // namespace threading

#endif
