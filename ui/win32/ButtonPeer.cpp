// Push buttons, radio buttons and check boxes: BUTTON windows. The control keeps the checked
// state; a click syncs it from the window, and the control's change is shown back.
//
// The arrow keys move the check among a parent's radio buttons, and do nothing on other
// buttons. The dialog manager would walk its group in window order, which is the tab order: it
// would pass over the other controls held between the radio buttons, and check a radio button
// reached from them.

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "ui/Controls.h"
#include "ui/win32/Peers.h"
#include "ui/win32/WindowPeer.h"

namespace ui::win32 {

namespace {

bool IsArrow(WPARAM key) {
  return key == VK_UP || key == VK_DOWN || key == VK_LEFT || key == VK_RIGHT;
}

// Whether the message a WM_GETDLGCODE asks about is an arrow key pressed on `window` itself.
bool ArrowPressedOn(HWND window, LPARAM lParam) {
  const auto* key = reinterpret_cast<const MSG*>(lParam);
  return key != nullptr && key->hwnd == window && key->message == WM_KEYDOWN &&
         IsArrow(key->wParam);
}

// The radio button an arrow key takes the check to from `radio`: the next or the previous of
// its parent's, in the order they stand on the screen, round again past either end.
RadioButton& RadioAfterArrow(RadioButton& radio, WPARAM key) {
  const Container& parent = *radio.Parent();
  std::vector<RadioButton*> group;
  for (int i = 0; i < parent.ControlCount(); ++i) {
    Control& sibling = parent.Controls(i);
    if (sibling.Kind() == ControlKind::RadioButton && sibling.Visible() && sibling.Enabled()) {
      group.push_back(&static_cast<RadioButton&>(sibling));
    }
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

DWORD ButtonStyle(const Control& control) {
  switch (control.Kind()) {
    case ControlKind::RadioButton:
      // Its tab stop follows its checked state: a group has one, on the checked button.
      return BS_AUTORADIOBUTTON;
    case ControlKind::CheckBox:
      return BS_AUTOCHECKBOX | WS_TABSTOP;
    default:
      return BS_PUSHBUTTON | WS_TABSTOP;
  }
}

class ButtonPeer final : public WindowPeer {
 public:
  explicit ButtonPeer(Control& control) : WindowPeer(control) {
    CreateChild(L"BUTTON", ButtonStyle(control), 0);
    if (control.Kind() == ControlKind::RadioButton) MarkRadioGroup();
  }

  void CheckedChanged() override {
    const bool checked = ControlChecked();
    SendMessageW(Handle(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
    if (GetControl().Kind() == ControlKind::RadioButton) SetStyle(WS_TABSTOP, checked);
  }

 protected:
  bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
    switch (message) {
      // Every button takes the arrow keys pressed on it, so the dialog manager never walks
      // the group with them.
      case WM_GETDLGCODE:
        if (!ArrowPressedOn(Handle(), lParam)) return false;
        result = CallOriginal(message, wParam, lParam) | DLGC_WANTARROWS;
        return true;
      case WM_KEYDOWN: {
        if (!IsArrow(wParam) || GetControl().Kind() != ControlKind::RadioButton) return false;
        RadioButton& next = RadioAfterArrow(static_cast<RadioButton&>(GetControl()), wParam);
        SetFocus(Of(next).Handle());
        next.UserClick();
        result = 0;
        return true;
      }
      default:
        return false;
    }
  }

  bool OnNotify(UINT message, WPARAM wParam, LPARAM /*lParam*/, LRESULT& result) override {
    if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return false;
    Control& control = GetControl();
    const bool windowChecked = SendMessageW(Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED;
    switch (control.Kind()) {
      case ControlKind::RadioButton:
        if (windowChecked) static_cast<RadioButton&>(control).UserClick();
        break;
      case ControlKind::CheckBox:
        if (windowChecked != ControlChecked()) static_cast<CheckBox&>(control).UserClick();
        break;
      default:
        static_cast<Button&>(control).UserClick();
        break;
    }
    result = 0;
    return true;
  }

 private:
  bool ControlChecked() const {
    const Control& control = GetControl();
    return control.Kind() == ControlKind::RadioButton
               ? static_cast<const RadioButton&>(control).Checked()
               : static_cast<const CheckBox&>(control).Checked();
  }

  // The radio buttons of a parent form one group for the dialog manager, which starts at the
  // first of them in tab order.
  // Runs while this one is made: its control does not know its peer yet.
  void MarkRadioGroup() {
    const Container& parent = *GetControl().Parent();
    const Control* first = nullptr;
    for (int i = 0; i < parent.ControlCount(); ++i) {
      const Control& sibling = parent.Controls(i);
      if (sibling.Kind() != ControlKind::RadioButton) continue;
      if (first == nullptr || sibling.GetPlacement().tabOrder < first->GetPlacement().tabOrder) {
        first = &sibling;
      }
    }
    for (int i = 0; i < parent.ControlCount(); ++i) {
      const Control& sibling = parent.Controls(i);
      if (sibling.Kind() != ControlKind::RadioButton) continue;
      WindowPeer& peer = &sibling == &GetControl() ? static_cast<WindowPeer&>(*this) : Of(sibling);
      peer.SetStyle(WS_GROUP, &sibling == first);
    }
  }
};

}  // namespace

std::unique_ptr<ControlPeer> MakeButtonPeer(Control& button) {
  return std::make_unique<ButtonPeer>(button);
}

}  // namespace ui::win32
