#pragma once

#include <cstddef>

namespace ui {
class Control;
}  // namespace ui

namespace ui::headless {

// How many changes the control has told its peer so far: tests see whether a setter reached
// the window or was skipped as unchanged.
std::size_t Notifications(const Control& control);

}  // namespace ui::headless
