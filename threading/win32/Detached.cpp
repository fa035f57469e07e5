#include "threading/Detached.h"

#include <windows.h>
// After windows.h, which it needs.
#include <process.h>

#include <memory>
#include <new>
#include <utility>

namespace threading {

namespace {

unsigned __stdcall Run(void* work) {
  const std::unique_ptr<std::function<void()>> owned(static_cast<std::function<void()>*>(work));
  (*owned)();
  return 0;
}

}  // namespace

bool StartDetached(std::function<void()> work) {
  auto* owned = new (std::nothrow) std::function<void()>(std::move(work));
  if (owned == nullptr) return false;
  // The C runtime's own start, so the thread has the runtime's data for itself.
  const std::uintptr_t thread = _beginthreadex(nullptr, 0, Run, owned, 0, nullptr);
  if (thread == 0) {
    delete owned;
    return false;
  }
  CloseHandle(reinterpret_cast<HANDLE>(thread));
  return true;
}

}  // namespace threading
