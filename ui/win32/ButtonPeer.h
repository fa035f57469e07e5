#pragma once

// What push buttons, radio buttons and check boxes share: a BUTTON window, whose click comes
// back to the peer of each kind. The control keeps any checked state; the window shows it.
//
// Every button takes the arrow keys pressed on it, so the dialog manager never walks the group
// with them (see RadioButtonPeer.cpp).

#include "ui/win32/WindowPeer.h"

namespace ui::win32 {

class ButtonPeer : public WindowPeer {
 protected:
  // Creates the window with the button's own style bits.
  ButtonPeer(Control& control, DWORD style);

  static bool IsArrow(WPARAM key);

  // The user clicked the window, which has updated its own check.
  virtual void Clicked() = 0;
  bool WindowChecked() const;
  void ShowChecked(bool checked);

  bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  bool OnNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) final;
};

}  // namespace ui::win32
