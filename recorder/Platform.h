#pragma once

// The little the recording needs from the system: its clock, the thread's ID, the date, the
// words for an error.

#include <cstdint>
#include <string>
#include <string_view>

#include "recorder/RecorderApi.h"

namespace recorder {

// The monotonic high-resolution counter (QueryPerformanceCounter on Windows), in microseconds.
CARDREC_API std::int64_t MonotonicUs();
// The OS's ID of the calling thread.
CARDREC_API std::uint32_t CurrentThreadId();
// The calling thread as another may wait for its end: a handle of it on Windows, none elsewhere.
CARDREC_API std::uintptr_t OwnThread();
// Waits up to `ms` for that thread's end. At the process's exit Wine ends the other threads a
// moment after it is told to: until then one may still be writing.
CARDREC_API void AwaitEnd(std::uintptr_t thread, unsigned ms);
// Now in UTC, as 2026-12-21T04:10:00.123Z.
std::string UtcNow();
// The system's own message for an error code (GetLastError's on Windows, errno's elsewhere),
// on one line, with the code after it: "Access is denied. (system error 5)".
CARDREC_API std::string SystemWords(std::uint32_t error);
#if defined(_WIN32)
// Text as the system gives it (UTF-16) in UTF-8, as the recording holds it.
CARDREC_API std::string Utf8(std::wstring_view text);
#endif

}  // namespace recorder
