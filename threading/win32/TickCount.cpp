#include <windows.h>

// What winpthreads' renamed import of GetTickCount64 calls (cmake/WindowsXPRuntime.cmake): the
// performance counter in milliseconds, as winpthreads itself counts before Vista. Its callers
// only subtract two readings, so the count needs no zero at boot, and 64 bits never wrap.

namespace {

ULONGLONG WINAPI MillisecondsOfCounter() {
  LARGE_INTEGER frequency;
  LARGE_INTEGER count;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&count);
  const auto perSecond = static_cast<ULONGLONG>(frequency.QuadPart);
  const auto ticks = static_cast<ULONGLONG>(count.QuadPart);
  return ticks / perSecond * 1000 + ticks % perSecond * 1000 / perSecond;
}

}  // namespace

// The renamed import's slot.
extern "C" __attribute__((used)) ULONGLONG(WINAPI* const irqPanelTickCount64)() __asm__(
    "__imp__IrqPanelTickCount64@0") = MillisecondsOfCounter;
