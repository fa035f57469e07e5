/*
 * Setters store the new value first, then tell the peer if there is one; a value equal to the
 * present one stops before either.
 */
#include "ui/Control.h"

#include <utility>

namespace ui {

Control::Control(ControlKind kind, Container* parent, const Placement& placement, std::string text)
    : kind_(kind), parent_(parent), placement_(placement), text_(std::move(text)) {
  // The parent must outlive this control, since the destructor goes back to the same list to take
  // the pointer out.
  if (parent_ != nullptr) parent_->children_.push_back(this);
}

Control::~Control() {
  // The peer may still look at its control and parent while it goes.
  peer_.reset();
  if (parent_ != nullptr) std::erase(parent_->children_, this);
}

void Control::SetText(std::string text) {
  if (text == text_) return;
  text_ = std::move(text);
  if (peer_) peer_->TextChanged();
}

void Control::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  if (peer_) peer_->VisibleChanged();
}

void Control::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  if (peer_) peer_->EnabledChanged();
}

}  // namespace ui
