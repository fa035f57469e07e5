/*
 * Keeps one error code per thread, 0 until set, so threads cannot overwrite each other's.
 */
#include "driver/LastError.h"

namespace {
thread_local std::uint32_t lastError = 0;
}

extern "C" std::uint32_t GetLastError(void) { return lastError; }

extern "C" void SetLastError(std::uint32_t code) { lastError = code; }
