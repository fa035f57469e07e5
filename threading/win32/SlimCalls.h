#pragma once

// The slim lock's and condition variable's calls of Vista and 7, looked up once: XP has none of
// them, and a program that imported them would not load there.

#include <windows.h>

namespace threading::detail {

struct SlimCalls {
  void(WINAPI* acquire)(void** lock);
  BOOLEAN(WINAPI* tryAcquire)(void** lock);
  void(WINAPI* release)(void** lock);
  BOOL(WINAPI* sleep)(void** condition, void** lock, DWORD ms, ULONG flags);
  void(WINAPI* wake)(void** condition);
  void(WINAPI* wakeAll)(void** condition);
  // ntdll's wait, which counts 100 ns units (negative: from now).
  LONG(NTAPI* sleepFine)(void** condition, void** lock, const LARGE_INTEGER* timeout, ULONG flags);
};

// The calls where the system reports Windows 6.0 or later and has them all; null on XP, and
// where a compatibility setting reports XP.
const SlimCalls* SystemSlimCalls() noexcept;

}  // namespace threading::detail
