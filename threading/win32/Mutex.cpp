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

namespace detail {

void WakeOne(void*& condition) noexcept { WakeConditionVariable(Condition(condition)); }

void WakeAll(void*& condition) noexcept { WakeAllConditionVariable(Condition(condition)); }

void Wait(void*& condition, void*& lock) noexcept {
  SleepConditionVariableSRW(Condition(condition), Slim(lock), INFINITE, 0);
}

template <>
void WaitAtMost(void*& condition, void*& lock, std::chrono::milliseconds timeout) noexcept {
  // INFINITE itself would never end.
  const auto ms = static_cast<DWORD>(std::min<std::chrono::milliseconds::rep>(
      timeout.count(), static_cast<std::chrono::milliseconds::rep>(INFINITE - 1)));
  SleepConditionVariableSRW(Condition(condition), Slim(lock), ms, 0);
}

}  // namespace detail

}  // namespace threading
