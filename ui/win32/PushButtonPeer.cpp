// Push buttons: a click runs the button's OnClick. Enter pressed on the focused one presses it,
// as the dialog manager presses a dialog's focused push button, which is its default one then.

#include "ui/Backend.h"
#include "ui/Controls.h"
#include "ui/win32/ButtonPeer.h"

namespace ui::win32 {

namespace {

class PushButtonPeer final : public ButtonPeer {
 public:
  explicit PushButtonPeer(Button& button)
      : ButtonPeer(button, BS_PUSHBUTTON | WS_TABSTOP), button_(button) {}

 private:
  void Clicked() override { button_.UserClick(); }

  bool TakesKey(WPARAM key) const override { return key == VK_RETURN || IsArrow(key); }
  void KeyPressed(WPARAM key) override {
    if (key == VK_RETURN) {
      Clicked();
    } else {
      ButtonPeer::KeyPressed(key);
    }
  }

  Button& button_;
};

}  // namespace

}  // namespace ui::win32

namespace ui {

std::unique_ptr<ControlPeer> CreatePeer(Button& button) {
  return std::make_unique<win32::PushButtonPeer>(button);
}

}  // namespace ui
