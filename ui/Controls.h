#pragma once

// The standard controls the panel uses.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/Backend.h"
#include "ui/Control.h"

namespace ui {

class Panel : public Container {
 public:
  Panel(Container& parent, const Placement& placement, std::string caption = {})
      : Container(ControlKind::Panel, &parent, placement, std::move(caption)) {
    SetPeer(CreatePeer(*this));
  }
};

class GroupBox : public Container {
 public:
  GroupBox(Container& parent, const Placement& placement, std::string caption)
      : Container(ControlKind::GroupBox, &parent, placement, std::move(caption)) {
    SetPeer(CreatePeer(*this));
  }
};

// Fixed size; the backend shows the text at the label's bottom edge.
class Label : public Control {
 public:
  Label(Container& parent, const Placement& placement)
      : Control(ControlKind::Label, &parent, placement, {}) {
    SetPeer(CreatePeer(*this));
  }
};

class Button : public Control {
 public:
  Button(Container& parent, const Placement& placement, std::string caption)
      : Control(ControlKind::Button, &parent, placement, std::move(caption)) {
    SetPeer(CreatePeer(*this));
  }

  std::function<void()> OnClick;
  // The user's click: runs OnClick.
  void UserClick();
};

// Checking one radio button clears the others of the same parent.
class RadioButton : public Control {
 public:
  RadioButton(Container& parent, const Placement& placement, std::string caption)
      : Control(ControlKind::RadioButton, &parent, placement, std::move(caption)) {
    SetPeer(CreatePeer(*this));
  }

  bool Checked() const { return checked_; }
  void SetChecked(bool checked);
  void UserClick() { SetChecked(true); }

 private:
  bool checked_ = false;
};

class CheckBox : public Control {
 public:
  CheckBox(Container& parent, const Placement& placement, std::string caption)
      : Control(ControlKind::CheckBox, &parent, placement, std::move(caption)) {
    SetPeer(CreatePeer(*this));
  }

  bool Checked() const { return checked_; }
  void SetChecked(bool checked);
  void UserClick() { SetChecked(!checked_); }

 private:
  bool checked_ = false;
};

// A drop-down list, selection only; entries stay in the order added.
class ComboBox : public Control {
 public:
  ComboBox(Container& parent, const Placement& placement)
      : Control(ControlKind::ComboBox, &parent, placement, {}) {
    SetPeer(CreatePeer(*this));
  }

  void Clear();
  void Add(std::string item);
  int Count() const { return static_cast<int>(items_.size()); }
  const std::string& Item(int index) const { return items_.at(static_cast<std::size_t>(index)); }

  // -1 when nothing is selected. Setting it from code raises no change event.
  int ItemIndex() const { return itemIndex_; }
  void SetItemIndex(int index);

  std::function<void()> OnChange;
  // The user's choice: selects the entry and runs OnChange.
  void UserSelect(int index);

 private:
  std::vector<std::string> items_;
  int itemIndex_ = -1;
};

// A multi-line text box. Text() is its whole text.
class Memo : public Control {
 public:
  Memo(Container& parent, const Placement& placement)
      : Control(ControlKind::Memo, &parent, placement, {}) {
    SetPeer(CreatePeer(*this));
  }

  // Replaces the whole text and clears Modified.
  void Replace(std::string text);
  void SetText(std::string) = delete;  // a memo's text is replaced or appended to
  // Adds text at the end without rewriting what is there.
  void Append(std::string_view text);

  std::size_t SelStart() const { return selStart_; }
  std::size_t SelLength() const { return selLength_; }
  // Setting the selection also scrolls the caret into view.
  void SetSelStart(std::size_t start);
  void SetSelLength(std::size_t length);

  // The user changed the text since the last Replace.
  bool Modified() const { return modified_; }
  // The user's edit: the text becomes `text`.
  void UserEdit(std::string text);

 private:
  std::size_t selStart_ = 0;
  std::size_t selLength_ = 0;
  bool modified_ = false;
};

}  // namespace ui
