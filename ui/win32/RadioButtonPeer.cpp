// Radio buttons. A parent's radio buttons are one group, whose tab stop is on the checked one;
// a click checks the one clicked, and the control clears the others.
//
// The arrow keys move the check among a parent's radio buttons. The dialog manager would walk
// its group in window order, which is the tab order: it would pass over the other controls held
// between the radio buttons, and check a radio button reached from them.

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "ui/Backend.h"
#include "ui/Controls.h"
#include "ui/win32/ButtonPeer.h"

namespace ui::win32 {

namespace {

// The radio button an arrow key takes the check to from `radio`: the next or the previous of
// its parent's, in the order they stand on the screen, round again past either end.
RadioButton& RadioAfterArrow(RadioButton& radio, WPARAM key) {
  const Container& parent = *radio.Parent();
  std::vector<RadioButton*> group;
  for (int i = 0; i < parent.ControlCount(); ++i) {
    auto* sibling = dynamic_cast<RadioButton*>(&parent.Controls(i));
    if (sibling != nullptr && sibling->Visible() && sibling->Enabled()) group.push_back(sibling);
  }
  std::ranges::sort(group, {}, [](const RadioButton* button) {
    const Bounds& bounds = button->GetPlacement().bounds;
    return std::pair(bounds.top, bounds.left);
  });
  const auto at = std::ranges::find(group, &radio);
  if (at == group.end()) return radio;
  const auto count = static_cast<std::ptrdiff_t>(group.size());
  const std::ptrdiff_t step = key == VK_DOWN || key == VK_RIGHT ? 1 : count - 1;
  RadioButton* const next = group[static_cast<std::size_t>((at - group.begin() + step) % count)];
  return *next;
}

class RadioButtonPeer final : public ButtonPeer {
 public:
  // Its tab stop follows its checked state.
  explicit RadioButtonPeer(RadioButton& radio)
      : ButtonPeer(radio, BS_AUTORADIOBUTTON), radio_(radio) {
    MarkGroup();
  }

  void CheckedChanged() override {
    const bool checked = radio_.Checked();
    ShowChecked(checked);
    SetStyle(WS_TABSTOP, checked);
  }

 private:
  void KeyPressed(WPARAM key) override {
    RadioButton& next = RadioAfterArrow(radio_, key);
    SetFocus(Of(next).Handle());
    next.UserClick();
  }

  void Clicked() override {
    if (WindowChecked()) radio_.UserClick();
  }

  // The radio buttons of a parent form one group for the dialog manager, which starts at the
  // first of them in tab order.
  // Runs while this one is made: its control does not know its peer yet.
  void MarkGroup() {
    const Container& parent = *radio_.Parent();
    const RadioButton* first = nullptr;
    for (int i = 0; i < parent.ControlCount(); ++i) {
      const auto* sibling = dynamic_cast<const RadioButton*>(&parent.Controls(i));
      if (sibling == nullptr) continue;
      if (first == nullptr || sibling->GetPlacement().tabOrder < first->GetPlacement().tabOrder) {
        first = sibling;
      }
    }
    for (int i = 0; i < parent.ControlCount(); ++i) {
      const auto* sibling = dynamic_cast<const RadioButton*>(&parent.Controls(i));
      if (sibling == nullptr) continue;
      WindowPeer& peer = sibling == &radio_ ? static_cast<WindowPeer&>(*this) : Of(*sibling);
      peer.SetStyle(WS_GROUP, sibling == first);
    }
  }

  RadioButton& radio_;
};

}  // namespace

}  // namespace ui::win32

namespace ui {

std::unique_ptr<ControlPeer> CreatePeer(RadioButton& radioButton) {
  return std::make_unique<win32::RadioButtonPeer>(radioButton);
}

}  // namespace ui
