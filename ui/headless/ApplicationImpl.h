#pragma once

// The headless application's inside, shared with the rest of the backend.

#include <cstdint>
#include <deque>
#include <functional>

#include "threading/Mutex.h"
#include "ui/headless/Application.h"
#include "ui/headless/TimerSchedule.h"

namespace ui::headless {

struct Application::Impl {
  // The live application, or null; timer peers may outlive it. Window thread only.
  static Application* current;

  TimerSchedule timers;                            // window thread only
  std::function<void(std::int64_t nowMs)> follow;  // window thread only

  // What wakes the window's thread: posted input, or a report handed over.
  threading::Mutex mutex;
  threading::ConditionVariable woken;
  std::deque<std::function<void()>> input;  // guarded by mutex
  bool reportQueued = false;                // guarded by mutex
};

}  // namespace ui::headless
