// Push buttons: a click runs the button's OnClick.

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

  Button& button_;
};

}  // namespace

}  // namespace ui::win32

namespace ui {

std::unique_ptr<ControlPeer> CreatePeer(Button& button) {
  return std::make_unique<win32::PushButtonPeer>(button);
}

}  // namespace ui
