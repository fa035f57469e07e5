#pragma once

// The mutex and condition variable the bank and the window layer synchronise with. Elsewhere
// they are the standard ones. On Windows they are the system's slim lock and condition variable:
// the standard ones of a MinGW posix-threads build go through a POSIX layer whose blocking waits
// cost, under Wine, a round trip to Wine's server each, about ten times a wake-up of the
// system's own. The Windows pair keeps the standard interface the callers use, so a caller reads
// the same on both.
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

template <class Tick>
class BasicConditionVariable;

class Mutex {
 public:
  Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void lock() noexcept;
  bool try_lock() noexcept;
  void unlock() noexcept;

  template <class Tick>
  friend class BasicConditionVariable;

 private:
  void* lock_ = nullptr;  // an SRWLOCK, whose initial state is all zero
};

namespace detail {

// The system's calls behind the condition variables: `condition` is a CONDITION_VARIABLE and
// `lock` an SRWLOCK, each one pointer wide and all zero at first.
void WakeOne(void*& condition) noexcept;
void WakeAll(void*& condition) noexcept;
void Wait(void*& condition, void*& lock) noexcept;
// Waits at most `timeout`, which counts in `Tick`; it may end early. One definition for each
// tick, in the target that provides it.
template <class Tick>
void WaitAtMost(void*& condition, void*& lock, Tick timeout) noexcept;
template <>
void WaitAtMost(void*& condition, void*& lock, std::chrono::milliseconds timeout) noexcept;
template <>
void WaitAtMost(void*& condition, void*& lock, std::chrono::microseconds timeout) noexcept;

}  // namespace detail

// A condition variable whose timed waits count in `Tick`.
template <class Tick>
class BasicConditionVariable {
 public:
  BasicConditionVariable() = default;
  BasicConditionVariable(const BasicConditionVariable&) = delete;
  BasicConditionVariable& operator=(const BasicConditionVariable&) = delete;

  void notify_one() noexcept { detail::WakeOne(condition_); }
  void notify_all() noexcept { detail::WakeAll(condition_); }

  void wait(std::unique_lock<Mutex>& lock) noexcept {
    detail::Wait(condition_, lock.mutex()->lock_);
  }

  template <class Predicate>
  void wait(std::unique_lock<Mutex>& lock, Predicate done) {
    while (!done()) wait(lock);
  }

  template <class Clock, class Duration>
  std::cv_status wait_until(std::unique_lock<Mutex>& lock,
                            const std::chrono::time_point<Clock, Duration>& deadline) {
    const auto left = std::chrono::ceil<Tick>(deadline - Clock::now());
    if (left.count() > 0) detail::WaitAtMost(condition_, lock.mutex()->lock_, left);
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
  void* condition_ = nullptr;  // a CONDITION_VARIABLE, whose initial state is all zero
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
