#include "sim/Platform.h"

#include <cstdlib>

#if defined(_WIN32)
#include <windows.h>
#elif defined(__linux__)
#include <sys/prctl.h>
#endif

namespace cardsim {

void KeepBankLoaded() {
#if defined(_WIN32)
  // Any address inside cardsim.dll names it. A pinned module is never unloaded, and at process
  // exit nothing of it runs: its DLL_PROCESS_DETACH has nothing to do, so no thread is waited for
  // under the loader lock.
  static const char kInThisModule = 0;
  HMODULE module = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                     reinterpret_cast<LPCWSTR>(&kInThisModule), &module);
#endif
}

void PreciseTimedWaits() {
#if defined(__linux__)
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
#endif
}

#if defined(_WIN32)
namespace {
void (*atProcessEnd)() = nullptr;  // set once, on the bank's first use
}  // namespace

void AtProcessEnd(void (*run)()) { atProcessEnd = run; }
#else
void AtProcessEnd(void (*run)()) { std::atexit(run); }
#endif

#if !defined(_WIN32)
// The channel is a named pipe of Windows; native tests call the commands directly.
void OpenControlChannel() {}

// Standard error is where native programs' users look.
void ShowRefusal(const std::string& /*line*/) {}
#endif

}  // namespace cardsim

#if defined(_WIN32)
// cardsim.dll's entry. At the process's end its other threads are gone; what they left is read.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID processEnds) {
  if (reason == DLL_PROCESS_DETACH && processEnds != nullptr && cardsim::atProcessEnd != nullptr)
    cardsim::atProcessEnd();
  return TRUE;
}
#endif
