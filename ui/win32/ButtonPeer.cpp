// Push buttons, radio buttons and check boxes: BUTTON windows. The control keeps the checked
// state; a click syncs it from the window, and the control's change is shown back.

#include "ui/Controls.h"
#include "ui/win32/Peers.h"
#include "ui/win32/WindowPeer.h"

namespace ui::win32 {

namespace {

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
