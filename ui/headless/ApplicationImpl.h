#pragma once

// The headless application's inside, shared with the rest of the backend.

#include <cstdint>
#include <functional>

#include "Application.h"
#include "TimerSchedule.h"

namespace ui::headless {

// Window thread only.
struct Application::Impl {
  // The live application, or null; timer peers may outlive it.
  static Application* current;

  TimerSchedule timers;
  std::function<void(std::int64_t nowMs)> follow;
};

}  // namespace ui::headless
