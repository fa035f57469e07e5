// Check boxes: the window checks itself at a click, and the control follows it.

#include "ui/Backend.h"
#include "ui/Controls.h"
#include "ui/win32/ButtonPeer.h"

namespace ui::win32 {

namespace {

class CheckBoxPeer final : public ButtonPeer {
 public:
  explicit CheckBoxPeer(CheckBox& checkBox)
      : ButtonPeer(checkBox, BS_AUTOCHECKBOX | WS_TABSTOP), checkBox_(checkBox) {}

  void CheckedChanged() override { ShowChecked(checkBox_.Checked()); }

 private:
  void Clicked() override {
    if (WindowChecked() != checkBox_.Checked()) checkBox_.UserClick();
  }

  CheckBox& checkBox_;
};

}  // namespace

}  // namespace ui::win32

namespace ui {

std::unique_ptr<ControlPeer> CreatePeer(CheckBox& checkBox) {
  return std::make_unique<win32::CheckBoxPeer>(checkBox);
}

}  // namespace ui
