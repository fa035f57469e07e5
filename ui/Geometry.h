#pragma once

namespace ui {

// A control's place and size within its parent's client area, in pixels at 96 DPI.
struct Bounds {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const Bounds&, const Bounds&) = default;
};

// Which edge of the parent's remaining client area a control sticks to; Client takes what the
// others leave.
enum class Align { None, Top, Left, Client };

// For an unaligned control: which edges of the parent keep their distance when it resizes.
struct Anchors {
  bool left = true;
  bool top = true;
  bool right = false;
  bool bottom = false;
};

// Every member has a default, so a placement names only what differs from it:
// {.bounds = {8, 16, 153, 25}, .tabOrder = 0}.
struct Placement {
  Bounds bounds{};
  int tabOrder = -1;  // -1: not a tab stop (labels)
  Align align = Align::None;
  Anchors anchors{};
};

}  // namespace ui
