#include "ui/headless/Application.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>

#include "ui/HandOff.h"
#include "ui/Timer.h"
#include "ui/headless/ApplicationImpl.h"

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

// The hand-off wakes the loop only while this object lives: Close, here at the end, returns
// only after the last wake.
Application::Application()
    : handOff_(std::make_shared<HandOff>([this] { ReportQueued(); })),
      impl_(std::make_unique<Impl>()) {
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
  // Each turn at one instant: the input posted, the tick due then, one batch of the reports
  // queued before the clock moves on.
  for (;;) {
    TakeInput();
    ProcessReports();
    TimerSchedule::Entry* due = impl_->timers.Earliest(targetMs);
    if (due == nullptr) break;
    moveClockTo(due->dueMs);
    // Before the tick, which may restart or stop the timer (and so move the entry).
    due->dueMs += due->intervalMs;
    due->timer->Tick();
  }
  moveClockTo(targetMs);
  TakeInput();
  ProcessReports();
}

void Application::ReportQueued() {
  {
    const std::lock_guard lock(impl_->mutex);
    impl_->reportQueued = true;
  }
  impl_->woken.notify_one();
}

void Application::Post(std::function<void()> input) {
  {
    const std::lock_guard lock(impl_->mutex);
    impl_->input.push_back(std::move(input));
  }
  impl_->woken.notify_one();
}

void Application::TakeInput() {
  std::unique_lock lock(impl_->mutex);
  while (!impl_->input.empty()) {
    const std::function<void()> input = std::move(impl_->input.front());
    impl_->input.pop_front();
    lock.unlock();
    input();
    lock.lock();
  }
}

void Application::ProcessReports() {
  {
    const std::lock_guard lock(impl_->mutex);
    impl_->reportQueued = false;
  }
  handOff_->RunPending();
}

bool Application::RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    TakeInput();
    ProcessReports();
    if (done()) return true;
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return false;
    std::unique_lock lock(impl_->mutex);
    impl_->woken.wait_until(lock, std::min(deadline, now + kConditionSlice),
                            [&] { return impl_->reportQueued || !impl_->input.empty(); });
  }
}

MessageResult Application::Show(ShownMessage message) {
  shownMessages.push_back(std::move(message));
  return answer;
}

}  // namespace ui::headless
