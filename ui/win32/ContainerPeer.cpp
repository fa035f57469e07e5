/*
 * Places a container's children: their placements are scaled to the session's DPI, run through
 * LayOut against the client size kept at creation, and passed to each child's peer by index.
 */
#include "ui/win32/ContainerPeer.h"

#include <vector>

#include "ui/Control.h"
#include "ui/win32/Session.h"

namespace ui::win32 {

ContainerPeer::ContainerPeer(Container& container) : WindowPeer(container), container_(container) {}

ContainerPeer& ContainerPeer::Of(const Container& container) {
  // Unchecked cast: the container must already have a peer, and that peer must derive from
  // ContainerPeer.
  return static_cast<ContainerPeer&>(*container.Peer());
}

void ContainerPeer::KeepDesignClient() {
  RECT client{};
  if (Handle() != nullptr) GetClientRect(Handle(), &client);
  designClient_ = {client.right, client.bottom};
}

void ContainerPeer::LayOutChildren() {
  const Session* session = Session::Current();
  if (Handle() == nullptr || session == nullptr) return;
  std::vector<Placement> placements;
  placements.reserve(static_cast<std::size_t>(container_.ControlCount()));
  for (int i = 0; i < container_.ControlCount(); ++i) {
    Placement placement = container_.Controls(i).GetPlacement();
    // designClient_ was measured in real pixels, so the placements must be in pixels too before
    // LayOut compares them.
    placement.bounds = ScaleBounds(placement.bounds, session->Dpi());
    placements.push_back(placement);
  }
  RECT client{};
  GetClientRect(Handle(), &client);
  const std::vector<Bounds> bounds =
      LayOut(placements, designClient_, {client.right, client.bottom});
  for (int i = 0; i < container_.ControlCount(); ++i) {
    WindowPeer::Of(container_.Controls(i)).Place(bounds[static_cast<std::size_t>(i)]);
  }
}

}  // namespace ui::win32
