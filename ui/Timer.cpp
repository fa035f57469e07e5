#include "ui/Timer.h"

#include <utility>

#include "ui/Backend.h"

namespace ui {

Timer::Timer() : peer_(CreateTimerPeer(*this)) {}

Timer::~Timer() {
  if (peer_) peer_->Stop();
}

void Timer::SetOnTimer(std::function<void()> handler) {
  handler_ = std::move(handler);
  ++handlerSets_;
  if (enabled_) Restart();
}

void Timer::SetInterval(unsigned intervalMs) {
  if (intervalMs == intervalMs_) return;
  intervalMs_ = intervalMs;
  if (enabled_) Restart();
}

void Timer::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  if (enabled_) {
    Restart();
  } else if (peer_) {
    peer_->Stop();
  }
}

void Timer::Tick() {
  if (!enabled_ || !handler_) return;
  // Held outside the member while it runs, so it may replace itself; it keeps its own state.
  std::function<void()> running;
  running.swap(handler_);
  const unsigned setsBefore = handlerSets_;
  running();
  if (handlerSets_ == setsBefore) handler_.swap(running);
}

void Timer::Restart() {
  if (peer_) peer_->Start(intervalMs_);
}

}  // namespace ui
