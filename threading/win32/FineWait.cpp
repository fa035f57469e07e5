#include <windows.h>

#include "threading/FineConditionVariable.h"
#include "threading/win32/SlimCalls.h"

// The waits of kernel32 count whole milliseconds, too coarse for a card that interrupts several
// times a millisecond; these of the system's count 100 ns units. NtWaitForSingleObject is there
// since the first Windows NT.
extern "C" LONG NTAPI NtWaitForSingleObject(HANDLE object, BOOLEAN alertable,
                                            const LARGE_INTEGER* timeout);

namespace threading::detail {

namespace {

LARGE_INTEGER FromNow(long long microseconds) {
  LARGE_INTEGER relative;
  relative.QuadPart = -10 * microseconds;  // negative: from now
  return relative;
}

bool WaitForEvent(void* event, long long microseconds) {
  const LARGE_INTEGER relative = FromNow(microseconds);
  return NtWaitForSingleObject(event, FALSE, &relative) == WAIT_OBJECT_0;
}

}  // namespace

template <>
void WaitAtMost(Condition& condition, Section& lock, std::chrono::microseconds timeout) noexcept {
  if (const SlimCalls* slim = SystemSlimCalls()) {
    const LARGE_INTEGER relative = FromNow(timeout.count());
    slim->sleepFine(static_cast<void**>(condition.Slim()), static_cast<void**>(lock.Slim()),
                    &relative, 0);
  } else {
    condition.BlockOnEvent(lock, &WaitForEvent, timeout.count());
  }
}

}  // namespace threading::detail
