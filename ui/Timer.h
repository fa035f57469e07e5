#pragma once

#include <functional>
#include <memory>

#include "ui/ControlPeer.h"

namespace ui {

// A window timer; ticks run on the window's thread.
//   - setting the tick handler restarts the period whenever the timer is enabled, even when the
//     handler is the same;
//   - changing the interval restarts the period only when the value differs;
//   - setting the enabled flag to its present value does nothing.
class Timer {
 public:
  Timer();  // disabled, interval 1000 ms, no handler
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  void SetOnTimer(std::function<void()> handler);
  void SetInterval(unsigned intervalMs);
  void SetEnabled(bool enabled);
  bool Enabled() const { return enabled_; }

  // A value kept with the timer for its handlers.
  int Tag = 0;

  // Called by the backend at each tick.
  void Tick();

 private:
  void Restart();

  std::function<void()> handler_;
  unsigned handlerSets_ = 0;  // tells a tick whether its handler replaced itself
  unsigned intervalMs_ = 1000;
  bool enabled_ = false;
  std::unique_ptr<TimerPeer> peer_;
};

}  // namespace ui
