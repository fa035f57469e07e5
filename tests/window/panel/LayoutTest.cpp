// The layout arithmetic alone: aligned children in their order, anchors, and the display's scale.

#include <gtest/gtest.h>

#include <vector>

#include "ui/win32/Layout.h"

namespace {

using ui::Align;
using ui::Anchors;
using ui::Bounds;
using ui::Placement;
using ui::win32::LayOut;
using ui::win32::ScaleBounds;
using ui::win32::Size;

// The window's own children, made in this order: the client one first, as the panel makes them.
const std::vector<Placement> kWindow = {
    {{369, 40, 231, 345}, 0, Align::Client, {}},
    {{0, 0, 600, 40}, 1, Align::Top, {}},
    {{0, 40, 369, 345}, 2, Align::Left, {}},
};

TEST(LayoutTest, AlignedChildrenTakeTopThenLeftThenTheRest) {
  struct Case {
    Size client;
    std::vector<Bounds> expected;  // client, top, left
  };
  const Case cases[] = {
      {{600, 385}, {{369, 40, 231, 345}, {0, 0, 600, 40}, {0, 40, 369, 345}}},
      {{800, 500}, {{369, 40, 431, 460}, {0, 0, 800, 40}, {0, 40, 369, 460}}},
      // Smaller than the fixed parts: what is left can run out, never below nothing.
      {{300, 30}, {{300, 30, 0, 0}, {0, 0, 300, 30}, {0, 30, 300, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.client.width << "x" << c.client.height);
    EXPECT_EQ(LayOut(kWindow, {600, 385}, c.client), c.expected);
  }
}

TEST(LayoutTest, AnchorsKeepTheirDistancesToTheEdges) {
  const Bounds design{8, 8, 584, 21};
  struct Case {
    Anchors anchors;
    Bounds expected;
  };
  const Case cases[] = {
      {{true, true, true, true}, {8, 8, 784, 121}},
      {{true, true, false, false}, {8, 8, 584, 21}},
      {{false, false, true, true}, {208, 108, 584, 21}},
      {{false, false, false, false}, {108, 58, 584, 21}},
  };
  for (const Case& c : cases) {
    const std::vector<Placement> children = {{design, 0, Align::None, c.anchors}};
    EXPECT_EQ(LayOut(children, {600, 40}, {800, 140}), std::vector<Bounds>{c.expected});
  }
}

TEST(LayoutTest, ScalingMovesEdgesSoNeighboursStillTouch) {
  EXPECT_EQ(ScaleBounds({369, 40, 231, 345}, 96), (Bounds{369, 40, 231, 345}));
  EXPECT_EQ(ScaleBounds({369, 40, 231, 345}, 144), (Bounds{554, 60, 346, 518}));
  // The left panel's right edge is the log view's left edge at any scale.
  for (int dpi : {96, 120, 144, 192}) {
    const Bounds panel = ScaleBounds({0, 40, 369, 345}, dpi);
    const Bounds log = ScaleBounds({369, 40, 231, 345}, dpi);
    EXPECT_EQ(panel.left + panel.width, log.left) << dpi;
  }
}

}  // namespace
