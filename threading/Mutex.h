#pragma once

// The mutex and condition variable the bank and the window layer synchronise with. Elsewhere
// they are the standard ones. On Windows they are the system's slim lock and condition variable
// where it has them (Vista and 7 on), and on XP a critical section and a condition variable of
// our own over per-waiter events; the choice is made once, at the first use. The standard ones
// of a MinGW posix-threads build go through a POSIX layer whose blocking waits cost, under Wine,
// a round trip to Wine's server each, about ten times a wake-up of the slim ones. The pair keeps
// the standard interface the callers use, so a caller reads the same on both.
//
// A timed wait counts whole milliseconds, as kernel32's does, rounded up so it never ends before
// its deadline; threading/FineConditionVariable.h has one that counts microseconds, for the
// bank's scheduler alone.

#ifdef _WIN32

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>

namespace threading {

namespace detail {

// A slim lock, or a critical section's storage, so that this header needs no <windows.h>; its
// size is checked where the system's type is known.
class Section {
 public:
  Section() noexcept;
  ~Section();
  Section(const Section&) = delete;
  Section& operator=(const Section&) = delete;

  void Enter() noexcept;
  bool TryEnter() noexcept;
  void Leave() noexcept;
  void* Slim() noexcept { return storage_; }

 private:
  alignas(void*) unsigned char storage_[24];
};

// An auto-reset event of a condition variable's, lent to one waiter at a time.
struct EventSlot {
  void* event;
  EventSlot* next;  // in the variable's list of spare ones
};

// One thread blocked in a wait on events: its node in the variable's queue, on its stack.
struct Waiter {
  EventSlot* slot = nullptr;
  Waiter* next = nullptr;
  bool notified = false;  // set by the notify that took it out of the queue
};

// The system's slim condition variable, or the queue of waiters and spare events behind one of
// our own. A waiter queues itself before it lets go of the caller's lock, so a notify that
// follows the unlock always finds it.
class Condition {
 public:
  Condition() = default;
  ~Condition();
  Condition(const Condition&) = delete;
  Condition& operator=(const Condition&) = delete;

  void WakeOne() noexcept;
  void WakeAll() noexcept;
  void* Slim() noexcept { return &slim_; }
  // Lets go of `lock`, runs `sleep` on an event of the variable's with `count` (true: the event
  // was set), and takes `lock` again.
  void BlockOnEvent(Section& lock, bool (*sleep)(void* event, long long count),
                    long long count) noexcept;

 private:
  bool Join(Waiter& waiter) noexcept;
  void Leave(Waiter& waiter, bool signalled) noexcept;

  void* slim_ = nullptr;  // a CONDITION_VARIABLE, all zero at first
  Section guard_;         // guards the lists below
  Waiter* first_ = nullptr;
  Waiter* last_ = nullptr;
  EventSlot* spares_ = nullptr;  // events of waits that ended, for the next ones
};

void Wait(Condition& condition, Section& lock) noexcept;
// Waits at most `timeout`, which counts in `Tick`; it may end early. One definition for each
// tick, in the target that provides it.
template <class Tick>
void WaitAtMost(Condition& condition, Section& lock, Tick timeout) noexcept;
template <>
void WaitAtMost(Condition& condition, Section& lock, std::chrono::milliseconds timeout) noexcept;
template <>
void WaitAtMost(Condition& condition, Section& lock, std::chrono::microseconds timeout) noexcept;

}  // namespace detail

template <class Tick>
class BasicConditionVariable;

class Mutex {
 public:
  Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void lock() noexcept { section_.Enter(); }
  bool try_lock() noexcept { return section_.TryEnter(); }
  void unlock() noexcept { section_.Leave(); }

  template <class Tick>
  friend class BasicConditionVariable;

 private:
  detail::Section section_;
};

// A condition variable whose timed waits count in `Tick`.
template <class Tick>
class BasicConditionVariable {
 public:
  BasicConditionVariable() = default;
  BasicConditionVariable(const BasicConditionVariable&) = delete;
  BasicConditionVariable& operator=(const BasicConditionVariable&) = delete;

  void notify_one() noexcept { condition_.WakeOne(); }
  void notify_all() noexcept { condition_.WakeAll(); }

  void wait(std::unique_lock<Mutex>& lock) noexcept {
    detail::Wait(condition_, lock.mutex()->section_);
  }

  template <class Predicate>
  void wait(std::unique_lock<Mutex>& lock, Predicate done) {
    while (!done()) wait(lock);
  }

  template <class Clock, class Duration>
  std::cv_status wait_until(std::unique_lock<Mutex>& lock,
                            const std::chrono::time_point<Clock, Duration>& deadline) {
    const auto left = std::chrono::ceil<Tick>(deadline - Clock::now());
    if (left.count() > 0) detail::WaitAtMost(condition_, lock.mutex()->section_, left);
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
  detail::Condition condition_;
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
