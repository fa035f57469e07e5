// The headless timer: due on the application's manual clock.

#include "ui/Backend.h"
#include "ui/headless/ApplicationImpl.h"

namespace ui {

namespace {

class HeadlessTimerPeer final : public TimerPeer {
 public:
  explicit HeadlessTimerPeer(Timer& timer) : timer_(timer) {}

  // Looks the application up at each call: with none alive nothing is scheduled, and the timer
  // needs another Start once one exists.
  void Start(unsigned intervalMs) override {
    if (headless::Application* app = headless::Application::Impl::current) {
      app->Internals().timers.Start(timer_, app->NowMs(), intervalMs);
    }
  }

  // A timer's destructor calls this, possibly after the application has gone; the null check then
  // leaves the destroyed schedule alone.
  void Stop() override {
    if (headless::Application* app = headless::Application::Impl::current) {
      app->Internals().timers.Stop(timer_);
    }
  }

 private:
  Timer& timer_;
};

}  // namespace

std::unique_ptr<TimerPeer> CreateTimerPeer(Timer& timer) {
  return std::make_unique<HeadlessTimerPeer>(timer);
}

}  // namespace ui
