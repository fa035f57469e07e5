#include "Application.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "ApplicationImpl.h"
#include "HandOff.h"
#include "Timer.h"

namespace ui::headless {

namespace {

// While no worker reports, the loop still looks at its condition this often: it may be changed
// by another thread without a report.
constexpr std::chrono::milliseconds kConditionSlice{10};

[[noreturn]] void Fail(const char* message) {
  std::fprintf(stderr, "ui::headless::Application: %s\n", message);
  std::abort();
}

}  // namespace

Application* Application::Impl::current = nullptr;

// The headless loop waits on the hand-off itself, so a queued report needs no other wake.
Application::Application()
    : handOff_(std::make_shared<HandOff>(nullptr)), impl_(std::make_unique<Impl>()) {
  if (Impl::current != nullptr) Fail("only one may exist at a time");
  Impl::current = this;
  SetCurrentHandOff(handOff_);
}

Application::~Application() {
  handOff_->Close();
  SetCurrentHandOff(nullptr);
  Impl::current = nullptr;
}

Application& Application::Current() {
  if (Impl::current == nullptr) Fail("none exists");
  return *Impl::current;
}

void Application::SetClockFollower(std::function<void(std::int64_t nowMs)> follow) {
  impl_->follow = std::move(follow);
}

void Application::AdvanceBy(std::int64_t ms) {
  const std::int64_t targetMs = nowMs_ + ms;
  const auto moveClockTo = [&](std::int64_t timeMs) {
    if (timeMs == nowMs_) return;
    nowMs_ = timeMs;
    if (impl_->follow) impl_->follow(timeMs);
  };
  for (;;) {
    ProcessReports();
    TimerSchedule::Entry* due = impl_->timers.Earliest(targetMs);
    if (due == nullptr) break;
    moveClockTo(due->dueMs);
    // Before the tick, which may restart or stop the timer (and so move the entry).
    due->dueMs += due->intervalMs;
    due->timer->Tick();
  }
  moveClockTo(targetMs);
  ProcessReports();
}

void Application::ProcessReports() { handOff_->RunPending(); }

bool Application::RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    ProcessReports();
    if (done()) return true;
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return false;
    handOff_->WaitForReport(std::min(deadline, now + kConditionSlice));
  }
}

MessageResult Application::Show(ShownMessage message) {
  shownMessages.push_back(std::move(message));
  return answer;
}

}  // namespace ui::headless
