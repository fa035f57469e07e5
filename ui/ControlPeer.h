#pragma once

#include <cstddef>

namespace ui {

// A backend's mirror of one control. The control keeps the state; the peer is told after each
// change and shows it (a real window, or a change counter on the headless backend). User actions
// come back through the control's User* operations, which keep the two in step.
class ControlPeer {
 public:
  virtual ~ControlPeer() = default;
  virtual void TextChanged() {}
  virtual void VisibleChanged() {}
  virtual void EnabledChanged() {}
  virtual void ItemsCleared() {}
  virtual void ItemAdded(std::size_t /*index*/) {}
  virtual void ItemIndexChanged() {}
  virtual void TextAppended(std::size_t /*from*/) {}
  virtual void SelectionChanged() {}
  virtual void CheckedChanged() {}
};

// A backend's timer: ticks every intervalMs from Start until Stop, by calling Timer::Tick on
// the window's thread. Start while running restarts the period.
class TimerPeer {
 public:
  virtual ~TimerPeer() = default;
  virtual void Start(unsigned intervalMs) = 0;
  virtual void Stop() = 0;
};

}  // namespace ui
