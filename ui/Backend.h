#pragma once

// What each backend provides (ui/headless or ui/win32; one is linked in).

#include <memory>

#include "ui/ControlPeer.h"

namespace ui {

class Control;
class Timer;

// Called when a control is constructed, after its parent: its state is final except what later
// Set* calls change. May return null.
std::unique_ptr<ControlPeer> CreateControlPeer(Control& control);
std::unique_ptr<TimerPeer> CreateTimerPeer(Timer& timer);

}  // namespace ui
