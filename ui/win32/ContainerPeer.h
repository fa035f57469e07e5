#pragma once

// The peer of a control that holds others (the form, panels, group boxes): it lays out its
// children whenever its window changes size, from their placements and the client size those
// were made for. Window thread only.

#include "ui/win32/Layout.h"
#include "ui/win32/WindowPeer.h"

namespace ui {
class Container;
}  // namespace ui

namespace ui::win32 {

class ContainerPeer : public WindowPeer {
 public:
  // Every container of this backend has one.
  static ContainerPeer& Of(const Container& container);

  // The children, from their placements and the client area now.
  void LayOutChildren();

 protected:
  explicit ContainerPeer(Container& container);

  // Once the window is made, at its design size: the client size the children's placements
  // were made for is its client size now.
  void KeepDesignClient();
  void Resized() override { LayOutChildren(); }

 private:
  const Container& container_;
  Size designClient_;
};

}  // namespace ui::win32
