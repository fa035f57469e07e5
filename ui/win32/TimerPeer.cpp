// The window timer: SetTimer on the application's hidden window.

#include "ui/Backend.h"
#include "ui/Timer.h"
#include "ui/win32/Session.h"

namespace ui {

namespace {

class Win32TimerPeer final : public TimerPeer {
 public:
  explicit Win32TimerPeer(Timer& timer)
      : session_(win32::Session::Current()),
        id_(session_ != nullptr ? session_->AddTimer(timer) : 0) {}

  ~Win32TimerPeer() override {
    if (Live()) session_->RemoveTimer(id_);
  }

  // SetTimer with an id already running restarts its period.
  void Start(unsigned intervalMs) override {
    if (Live()) SetTimer(session_->Window(), id_, intervalMs, nullptr);
  }

  void Stop() override {
    if (Live()) KillTimer(session_->Window(), id_);
  }

 private:
  // Its application may be gone before the timer is.
  bool Live() const { return session_ != nullptr && session_ == win32::Session::Current(); }

  win32::Session* session_;
  UINT_PTR id_;
};

}  // namespace

std::unique_ptr<TimerPeer> CreateTimerPeer(Timer& timer) {
  return std::make_unique<Win32TimerPeer>(timer);
}

}  // namespace ui
