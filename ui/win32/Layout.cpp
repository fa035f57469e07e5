/*
 * Computes child rectangles in two independent steps, both free of state. Scaling converts 96 DPI
 * lengths to the display's pixels; LayOut then shares out the client area, first to aligned
 * children and then to anchored ones, which ignore what the aligned ones took. Results keep the
 * order of the input, whatever pass filled them.
 */
#include "ui/win32/Layout.h"

#include <algorithm>

namespace ui::win32 {

namespace {

constexpr int kDesignDpi = 96;

// One axis of an unaligned child: its start and length after the parent grew by `growth`.
void Anchor(int& start, int& length, bool nearEdge, bool farEdge, int growth) {
  if (nearEdge && farEdge) {
    // A shrinking parent gives negative growth: length 50 with growth -80 stops at 0.
    length = std::max(0, length + growth);
  } else if (farEdge) {
    start += growth;
  } else if (!nearEdge) {
    start += growth / 2;
  }
}

}  // namespace

int ScaleLength(int length, int dpi) {
  // Rounded to the nearest pixel, halves away from zero, like MulDiv.
  const long long scaled = static_cast<long long>(length) * dpi;
  // Division truncates toward zero, hence the half added by sign: 2 at 120 DPI is 240, and 288 /
  // 96 gives 3; -2 gives -3.
  return static_cast<int>(scaled >= 0 ? (scaled + kDesignDpi / 2) / kDesignDpi
                                      : (scaled - kDesignDpi / 2) / kDesignDpi);
}

Bounds ScaleBounds(const Bounds& bounds, int dpi) {
  const int left = ScaleLength(bounds.left, dpi);
  const int top = ScaleLength(bounds.top, dpi);
  // Left 2, width 2 at 120 DPI: edges 3 and 5, so width 2, where scaling the width alone would
  // give 3 and overlap a neighbour starting at 4.
  return {left, top, ScaleLength(bounds.left + bounds.width, dpi) - left,
          ScaleLength(bounds.top + bounds.height, dpi) - top};
}

std::vector<Bounds> LayOut(std::span<const Placement> children, Size designClient, Size client) {
  std::vector<Bounds> result(children.size());
  // What the aligned children have not taken yet.
  Bounds rest{0, 0, client.width, client.height};

  const auto place = [&](Align align) {
    for (std::size_t i = 0; i < children.size(); ++i) {
      if (children[i].align != align) continue;
      const Bounds& design = children[i].bounds;
      Bounds& placed = result[i];
      if (align == Align::Top) {
        // With 30 pixels left, a child 50 high gets 30, and later ones get height 0.
        placed = {rest.left, rest.top, rest.width, std::min(design.height, rest.height)};
        rest.top += placed.height;
        rest.height -= placed.height;
      } else if (align == Align::Left) {
        placed = {rest.left, rest.top, std::min(design.width, rest.width), rest.height};
        rest.left += placed.width;
        rest.width -= placed.width;
      } else {
        // Nothing is taken from the rest here, so several client children share one rectangle.
        placed = rest;
      }
    }
  };
  place(Align::Top);
  place(Align::Left);
  place(Align::Client);

  for (std::size_t i = 0; i < children.size(); ++i) {
    const Placement& child = children[i];
    if (child.align != Align::None) continue;
    Bounds placed = child.bounds;
    Anchor(placed.left, placed.width, child.anchors.left, child.anchors.right,
           client.width - designClient.width);
    Anchor(placed.top, placed.height, child.anchors.top, child.anchors.bottom,
           client.height - designClient.height);
    result[i] = placed;
  }
  return result;
}

}  // namespace ui::win32
