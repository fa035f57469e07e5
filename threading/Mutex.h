#pragma once

// The mutex and condition variable the bank and the window layer synchronise with. Elsewhere
// they are the standard ones. On Windows they are the system's slim lock and condition variable:
// the standard ones of a MinGW posix-threads build go through a POSIX layer whose blocking waits
// cost, under Wine, a round trip to Wine's server each, about ten times a wake-up of the
// system's own. The Windows pair keeps the standard interface the callers use, so a caller reads
// the same on both.

#ifdef _WIN32

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>

namespace threading {

class Mutex {
 public:
  Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void lock() noexcept;
  bool try_lock() noexcept;
  void unlock() noexcept;

 private:
  friend class ConditionVariable;
  void* lock_ = nullptr;  // an SRWLOCK, whose initial state is all zero
};

class ConditionVariable {
 public:
  ConditionVariable() = default;
  ConditionVariable(const ConditionVariable&) = delete;
  ConditionVariable& operator=(const ConditionVariable&) = delete;

  void notify_one() noexcept;
  void notify_all() noexcept;

  void wait(std::unique_lock<Mutex>& lock) noexcept;

  template <class Predicate>
  void wait(std::unique_lock<Mutex>& lock, Predicate done) {
    while (!done()) wait(lock);
  }

  template <class Clock, class Duration>
  std::cv_status wait_until(std::unique_lock<Mutex>& lock,
                            const std::chrono::time_point<Clock, Duration>& deadline) {
    const auto left = std::chrono::ceil<std::chrono::microseconds>(deadline - Clock::now());
    if (left.count() > 0) WaitAtMost(lock, left);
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
  // It may end early; every caller waits again until its deadline.
  void WaitAtMost(std::unique_lock<Mutex>& lock, std::chrono::microseconds timeout) noexcept;

  void* condition_ = nullptr;  // a CONDITION_VARIABLE, whose initial state is all zero
};

}  // namespace threading

#else

#include <condition_variable>
#include <mutex>

namespace threading {

using Mutex = std::mutex;
using ConditionVariable = std::condition_variable;

}  // namespace threading

#endif
