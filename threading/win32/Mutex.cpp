/*
 * Implements the lock and the condition variable in two ways: by forwarding to the system's slim
 * calls where SystemSlimCalls returns them, and otherwise with a critical section and a queue of
 * waiters that each borrow an event. Each operation asks SystemSlimCalls again, and the answer
 * must not change while the process runs, because the same storage holds either kind of lock. On
 * the event path a wait goes through Join, unlock, sleep, Leave and relock, while a notify takes
 * waiters off the queue under guard_ and sets their events.
 */
#include "threading/Mutex.h"

#include <windows.h>

#include <algorithm>
#include <new>

#include "threading/win32/SlimCalls.h"

namespace threading::detail {

namespace {

template <class Call>
Call Find(HMODULE module, const char* name) {
  // The step through void (*)() avoids GCC's warning about casts between unlike function types; a
  // null from GetProcAddress stays null.
  return reinterpret_cast<Call>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

SlimCalls FindSlimCalls() {
  const HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  // The order must match the members of SlimCalls: acquire, release, wake and wakeAll share one
  // type, so a swap among them would still compile.
  return {Find<decltype(SlimCalls::acquire)>(kernel32, "AcquireSRWLockExclusive"),
          Find<decltype(SlimCalls::tryAcquire)>(kernel32, "TryAcquireSRWLockExclusive"),
          Find<decltype(SlimCalls::release)>(kernel32, "ReleaseSRWLockExclusive"),
          Find<decltype(SlimCalls::sleep)>(kernel32, "SleepConditionVariableSRW"),
          Find<decltype(SlimCalls::wake)>(kernel32, "WakeConditionVariable"),
          Find<decltype(SlimCalls::wakeAll)>(kernel32, "WakeAllConditionVariable"),
          Find<decltype(SlimCalls::sleepFine)>(ntdll, "RtlSleepConditionVariableSRW")};
}

bool ReportsVistaOrLater() {
  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof version;
  return GetVersionExW(&version) != FALSE && version.dwMajorVersion >= 6;
}

CRITICAL_SECTION* Critical(void* storage) { return static_cast<CRITICAL_SECTION*>(storage); }
void** SlimLock(void* storage) { return static_cast<void**>(storage); }

bool WaitForEvent(void* event, long long ms) {
  return WaitForSingleObject(event, static_cast<DWORD>(ms)) == WAIT_OBJECT_0;
}

}  // namespace

const SlimCalls* SystemSlimCalls() noexcept {
  static const SlimCalls calls = FindSlimCalls();
  // A single absent call rejects the whole set, so slim and event-based operations never mix on
  // one object.
  static const bool all = ReportsVistaOrLater() && calls.acquire && calls.tryAcquire &&
                          calls.release && calls.sleep && calls.wake && calls.wakeAll &&
                          calls.sleepFine;
  return all ? &calls : nullptr;
}

static_assert(sizeof(CRITICAL_SECTION) <= 24 && alignof(CRITICAL_SECTION) <= alignof(void*));

Section::Section() noexcept {
  if (SystemSlimCalls() != nullptr) {
    *SlimLock(storage_) = nullptr;  // SRWLOCK_INIT
  } else {
    InitializeCriticalSection(Critical(storage_));
  }
}

Section::~Section() {
  if (SystemSlimCalls() == nullptr) DeleteCriticalSection(Critical(storage_));
}

void Section::Enter() noexcept {
  if (const SlimCalls* slim = SystemSlimCalls()) {
    slim->acquire(SlimLock(storage_));
  } else {
    EnterCriticalSection(Critical(storage_));
  }
}

// A critical section lets its owning thread in again, while a slim lock refuses its own holder, so
// callers must not count on either result.
bool Section::TryEnter() noexcept {
  if (const SlimCalls* slim = SystemSlimCalls())
    return slim->tryAcquire(SlimLock(storage_)) != FALSE;
  return TryEnterCriticalSection(Critical(storage_)) != FALSE;
}

void Section::Leave() noexcept {
  if (const SlimCalls* slim = SystemSlimCalls()) {
    slim->release(SlimLock(storage_));
  } else {
    LeaveCriticalSection(Critical(storage_));
  }
}

Condition::~Condition() {
  // Only spare events are freed here, so no thread may still be in BlockOnEvent: its Leave would
  // use the destroyed guard and list.
  while (spares_ != nullptr) {
    EventSlot* slot = spares_;
    spares_ = slot->next;
    CloseHandle(slot->event);
    delete slot;
  }
}

void Condition::WakeOne() noexcept {
  if (const SlimCalls* slim = SystemSlimCalls()) {
    slim->wake(&slim_);
    return;
  }
  guard_.Enter();
  if (Waiter* woken = first_; woken != nullptr) {
    first_ = woken->next;
    if (first_ == nullptr) last_ = nullptr;
    woken->notified = true;
    // Set while guard_ is held: the waiter needs the same guard in Leave before its stack node can
    // go, so `woken` stays valid until then.
    SetEvent(woken->slot->event);
  }
  guard_.Leave();
}

void Condition::WakeAll() noexcept {
  if (const SlimCalls* slim = SystemSlimCalls()) {
    slim->wakeAll(&slim_);
    return;
  }
  guard_.Enter();
  for (Waiter* woken = first_; woken != nullptr; woken = woken->next) {
    woken->notified = true;
    SetEvent(woken->slot->event);
  }
  first_ = last_ = nullptr;
  guard_.Leave();
}

void Condition::BlockOnEvent(Section& lock, bool (*sleep)(void* event, long long count),
                             long long count) noexcept {
  Waiter waiter;
  if (!Join(waiter)) return;  // no event to wait on: a spurious wake-up
  lock.Leave();
  const bool signalled = sleep(waiter.slot->event, count);
  Leave(waiter, signalled);
  lock.Enter();
}

bool Condition::Join(Waiter& waiter) noexcept {
  guard_.Enter();
  // Reuses a spare event if there is one; otherwise a new one is created outside guard_.
  waiter.slot = spares_;
  if (waiter.slot != nullptr) spares_ = waiter.slot->next;
  guard_.Leave();
  if (waiter.slot == nullptr) {
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (event == nullptr) return false;
    waiter.slot = new (std::nothrow) EventSlot{event, nullptr};
    if (waiter.slot == nullptr) {
      CloseHandle(event);
      return false;
    }
  }
  guard_.Enter();
  if (last_ != nullptr) {
    last_->next = &waiter;
  } else {
    first_ = &waiter;
  }
  last_ = &waiter;
  guard_.Leave();
  return true;
}

void Condition::Leave(Waiter& waiter, bool signalled) noexcept {
  guard_.Enter();
  if (!waiter.notified) {  // timed out: still queued
    // Finds the link that points at this waiter. With A, B, C queued and C timing out, `link` ends
    // at B's next and `before` at B, so B becomes the last; a lone waiter leaves both ends null.
    Waiter** link = &first_;
    Waiter* before = nullptr;
    while (*link != &waiter) {
      before = *link;
      link = &(*link)->next;
    }
    *link = waiter.next;
    if (last_ == &waiter) last_ = before;
  } else if (!signalled) {
    // Woken just after its time ran out: the event is still set, for nobody.
    WaitForSingleObject(waiter.slot->event, 0);
  }
  // The event is unset by now, whether the sleep consumed it, the wait above did or nobody set it,
  // so its next borrower cannot wake on an old notify.
  waiter.slot->next = spares_;
  spares_ = waiter.slot;
  guard_.Leave();
}

void Wait(Condition& condition, Section& lock) noexcept {
  if (const SlimCalls* slim = SystemSlimCalls()) {
    slim->sleep(static_cast<void**>(condition.Slim()), SlimLock(lock.Slim()), INFINITE, 0);
  } else {
    condition.BlockOnEvent(lock, &WaitForEvent, INFINITE);
  }
}

// A timeout of 50 days, 4320000000 ms, is cut to 4294967294 ms; wait_until then still finds its
// deadline ahead and reports no_timeout.
template <>
void WaitAtMost(Condition& condition, Section& lock, std::chrono::milliseconds timeout) noexcept {
  // INFINITE itself would never end.
  const auto ms = std::min<std::chrono::milliseconds::rep>(
      timeout.count(), static_cast<std::chrono::milliseconds::rep>(INFINITE - 1));
  if (const SlimCalls* slim = SystemSlimCalls()) {
    slim->sleep(static_cast<void**>(condition.Slim()), SlimLock(lock.Slim()),
                static_cast<DWORD>(ms), 0);
  } else {
    condition.BlockOnEvent(lock, &WaitForEvent, ms);
  }
}

}  // namespace threading::detail
