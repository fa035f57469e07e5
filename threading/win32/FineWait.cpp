#include <windows.h>

#include "threading/FineConditionVariable.h"

// The wait of kernel32 counts whole milliseconds, too coarse for a card that interrupts several
// times a millisecond; this one of the system's, there since the first Windows NT, counts 100 ns
// units.
extern "C" LONG NTAPI NtWaitForSingleObject(HANDLE object, BOOLEAN alertable,
                                            const LARGE_INTEGER* timeout);

namespace threading::detail {

template <>
bool WaitAtMost(void* event, std::chrono::microseconds timeout) noexcept {
  LARGE_INTEGER relative;
  relative.QuadPart = -10 * timeout.count();  // negative: from now
  return NtWaitForSingleObject(event, FALSE, &relative) == WAIT_OBJECT_0;
}

}  // namespace threading::detail
