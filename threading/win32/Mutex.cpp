#include "threading/Mutex.h"

#include <windows.h>

#include <algorithm>

namespace threading {

namespace {

// The system's types are one pointer wide and start all zero, as the members holding them do.
static_assert(sizeof(SRWLOCK) == sizeof(void*) && sizeof(CONDITION_VARIABLE) == sizeof(void*));

PSRWLOCK Slim(void*& lock) { return reinterpret_cast<PSRWLOCK>(&lock); }
PCONDITION_VARIABLE Condition(void*& condition) {
  return reinterpret_cast<PCONDITION_VARIABLE>(&condition);
}

}  // namespace

void Mutex::lock() noexcept { AcquireSRWLockExclusive(Slim(lock_)); }

bool Mutex::try_lock() noexcept { return TryAcquireSRWLockExclusive(Slim(lock_)) != FALSE; }

void Mutex::unlock() noexcept { ReleaseSRWLockExclusive(Slim(lock_)); }

void ConditionVariable::notify_one() noexcept { WakeConditionVariable(Condition(condition_)); }

void ConditionVariable::notify_all() noexcept { WakeAllConditionVariable(Condition(condition_)); }

void ConditionVariable::wait(std::unique_lock<Mutex>& lock) noexcept {
  SleepConditionVariableSRW(Condition(condition_), Slim(lock.mutex()->lock_), INFINITE, 0);
}

void ConditionVariable::WaitAtMost(std::unique_lock<Mutex>& lock,
                                   std::chrono::milliseconds timeout) noexcept {
  // INFINITE is one above the longest finite wait.
  const auto ms = std::min<std::chrono::milliseconds::rep>(timeout.count(), INFINITE - 1);
  SleepConditionVariableSRW(Condition(condition_), Slim(lock.mutex()->lock_),
                            static_cast<DWORD>(ms), 0);
}

}  // namespace threading
