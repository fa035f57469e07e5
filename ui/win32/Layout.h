#pragma once

// Where a container's children go: pure arithmetic, no windows.

#include <span>
#include <vector>

#include "ui/Geometry.h"

namespace ui::win32 {

struct Size {
  int width = 0;
  int height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

// Pixels at 96 DPI to pixels at `dpi`. Edges are scaled, not sizes, so controls that touch at
// 96 DPI still touch.
Bounds ScaleBounds(const Bounds& bounds, int dpi);
int ScaleLength(int length, int dpi);

// The children's bounds in a client area of size `client`, from their placements (already at
// the display's scale) and the client size `designClient` those were made for. Aligned children
// take their edge of what is left, top ones first, then left ones, then client ones, each in the
// order given; the others keep the distance to each edge they are anchored to, and a child
// anchored to neither edge of an axis keeps its centre where it was relative to the middle.
std::vector<Bounds> LayOut(std::span<const Placement> children, Size designClient, Size client);

}  // namespace ui::win32
