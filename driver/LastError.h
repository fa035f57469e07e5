#pragma once

// The thread's last OS error code, which a failed wait leaves behind. On Windows these are the
// system's own functions (declared exactly as the system headers do, so both may be seen);
// elsewhere a thread-local stand-in with the same two names.

#include <cstdint>

#if defined(_WIN32)
extern "C" __declspec(dllimport) unsigned long __stdcall GetLastError(void);
extern "C" __declspec(dllimport) void __stdcall SetLastError(unsigned long code);
#else
extern "C" std::uint32_t GetLastError(void);
extern "C" void SetLastError(std::uint32_t code);
#endif
