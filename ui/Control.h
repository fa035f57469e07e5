#pragma once

// The window layer's controls: the state the panel's logic reads and sets, kept here once for
// both backends. A backend peer mirrors each control (see ControlPeer.h).

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ui/ControlPeer.h"
#include "ui/Geometry.h"

namespace ui {

enum class ControlKind {
  Form,
  Panel,
  GroupBox,
  Button,
  Label,
  ComboBox,
  Memo,
  RadioButton,
  CheckBox
};

class Container;

// Window thread only, like every control.
class Control {
 public:
  Control(ControlKind kind, Container* parent, const Placement& placement, std::string text);
  virtual ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  ControlKind Kind() const { return kind_; }
  Container* Parent() const { return parent_; }
  const Placement& GetPlacement() const { return placement_; }

  // Caption, label text or a memo's whole text. Setting the present value does nothing.
  const std::string& Text() const { return text_; }
  void SetText(std::string text);

  bool Visible() const { return visible_; }
  void SetVisible(bool visible);  // the present value does nothing
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);  // the present value does nothing

  // The backend's mirror; may be null.
  ControlPeer* Peer() const { return peer_.get(); }

 protected:
  // From the end of each kind's constructor, with its backend's CreatePeer.
  void SetPeer(std::unique_ptr<ControlPeer> peer) { peer_ = std::move(peer); }
  // For controls whose text changes in other ways (a memo's appends and user edits).
  std::string& MutableText() { return text_; }

 private:
  ControlKind kind_;
  Container* parent_;
  Placement placement_;
  std::string text_;
  bool visible_ = true;
  bool enabled_ = true;
  std::unique_ptr<ControlPeer> peer_;
};

// A control that holds others, in the order they were created (labels included).
class Container : public Control {
 public:
  using Control::Control;

  int ControlCount() const { return static_cast<int>(children_.size()); }
  Control& Controls(int index) const { return *children_.at(static_cast<std::size_t>(index)); }

 private:
  friend class Control;
  std::vector<Control*> children_;
};

}  // namespace ui
