#include "threading/Mutex.h"

#include <windows.h>

#include <algorithm>
#include <new>

namespace threading::detail {

namespace {

static_assert(sizeof(CRITICAL_SECTION) <= sizeof(SectionStorage) &&
              alignof(CRITICAL_SECTION) <= alignof(SectionStorage));

CRITICAL_SECTION* Critical(SectionStorage& storage) {
  return reinterpret_cast<CRITICAL_SECTION*>(storage.bytes);
}

}  // namespace

Section::Section() noexcept { InitializeCriticalSection(Critical(storage_)); }

Section::~Section() { DeleteCriticalSection(Critical(storage_)); }

void Section::Enter() noexcept { EnterCriticalSection(Critical(storage_)); }

bool Section::TryEnter() noexcept { return TryEnterCriticalSection(Critical(storage_)) != FALSE; }

void Section::Leave() noexcept { LeaveCriticalSection(Critical(storage_)); }

WaiterQueue::~WaiterQueue() {
  while (spares_ != nullptr) {
    EventSlot* slot = spares_;
    spares_ = slot->next;
    CloseHandle(slot->event);
    delete slot;
  }
}

void WaiterQueue::WakeOne() noexcept {
  guard_.Enter();
  if (Waiter* woken = first_; woken != nullptr) {
    first_ = woken->next;
    if (first_ == nullptr) last_ = nullptr;
    woken->notified = true;
    SetEvent(woken->slot->event);
  }
  guard_.Leave();
}

void WaiterQueue::WakeAll() noexcept {
  guard_.Enter();
  for (Waiter* woken = first_; woken != nullptr; woken = woken->next) {
    woken->notified = true;
    SetEvent(woken->slot->event);
  }
  first_ = last_ = nullptr;
  guard_.Leave();
}

bool WaiterQueue::Join(Waiter& waiter) noexcept {
  guard_.Enter();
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

void WaiterQueue::Leave(Waiter& waiter, bool signalled) noexcept {
  guard_.Enter();
  if (!waiter.notified) {  // timed out: still queued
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
  waiter.slot->next = spares_;
  spares_ = waiter.slot;
  guard_.Leave();
}

bool WaitForever(void* event) noexcept {
  return WaitForSingleObject(event, INFINITE) == WAIT_OBJECT_0;
}

template <>
bool WaitAtMost(void* event, std::chrono::milliseconds timeout) noexcept {
  // INFINITE itself would never end.
  const auto ms = static_cast<DWORD>(std::min<std::chrono::milliseconds::rep>(
      timeout.count(), static_cast<std::chrono::milliseconds::rep>(INFINITE - 1)));
  return WaitForSingleObject(event, ms) == WAIT_OBJECT_0;
}

}  // namespace threading::detail
