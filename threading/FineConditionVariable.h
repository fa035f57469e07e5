#pragma once

// A condition variable whose timed waits count microseconds, for a card that interrupts several
// times a millisecond. On Windows it needs a call of the system's that kernel32 does not
// document, so only the bank links it (the `threading_fine` target); the panel's waits count
// milliseconds.

#include "threading/Mutex.h"

namespace threading {

#ifdef _WIN32
using FineConditionVariable = BasicConditionVariable<std::chrono::microseconds>;
#else
using FineConditionVariable = std::condition_variable;
#endif

}  // namespace threading
