#include "threading/Mutex.h"

#include <windows.h>

// The wait of kernel32 counts whole milliseconds, too coarse for a card that interrupts several
// times a millisecond; this one of the system's counts 100 ns units.
extern "C" LONG NTAPI RtlSleepConditionVariableSRW(PCONDITION_VARIABLE condition, PSRWLOCK lock,
                                                   const LARGE_INTEGER* timeout, ULONG flags);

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
                                   std::chrono::microseconds timeout) noexcept {
  LARGE_INTEGER relative;
  relative.QuadPart = -10 * timeout.count();  // negative: from now
  RtlSleepConditionVariableSRW(Condition(condition_), Slim(lock.mutex()->lock_), &relative, 0);
}

}  // namespace threading
