#pragma once

// The little the recording needs from the system: its clock, the thread's ID, the date.

#include <cstdint>
#include <string>

#include "recorder/RecorderApi.h"

namespace recorder {

// The monotonic high-resolution counter (QueryPerformanceCounter on Windows), in microseconds.
CARDREC_API std::int64_t MonotonicUs();
// The OS's ID of the calling thread.
CARDREC_API std::uint32_t CurrentThreadId();
// Now in UTC, as 2026-12-21T04:10:00.123Z.
std::string UtcNow();

}  // namespace recorder
