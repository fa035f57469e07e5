#include <windows.h>

#include "threading/FineConditionVariable.h"

// The wait of kernel32 counts whole milliseconds, too coarse for a card that interrupts several
// times a millisecond; this one of the system's counts 100 ns units.
extern "C" LONG NTAPI RtlSleepConditionVariableSRW(PCONDITION_VARIABLE condition, PSRWLOCK lock,
                                                   const LARGE_INTEGER* timeout, ULONG flags);

namespace threading::detail {

template <>
void WaitAtMost(void*& condition, void*& lock, std::chrono::microseconds timeout) noexcept {
  LARGE_INTEGER relative;
  relative.QuadPart = -10 * timeout.count();  // negative: from now
  RtlSleepConditionVariableSRW(reinterpret_cast<PCONDITION_VARIABLE>(&condition),
                               reinterpret_cast<PSRWLOCK>(&lock), &relative, 0);
}

}  // namespace threading::detail
