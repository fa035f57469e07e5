#pragma once

// What push buttons, radio buttons and check boxes share: a BUTTON window, whose click comes
// back to the peer of each kind. The control keeps any checked state; the window shows it.
//
// Every button takes the arrow keys pressed on it, so the dialog manager never walks the group
// with them (see RadioButtonPeer.cpp). On a push button or the check box they move the focus
// among the other controls of its group box in tab order, round again past either end, past the
// radio buttons, which only Tab and their own arrow keys reach.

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

  // The keys the button takes from the dialog manager, pressed on it: the arrow keys.
  virtual bool TakesKey(WPARAM key) const { return IsArrow(key); }
  // One of them pressed; an arrow key moves the focus, as above.
  virtual void KeyPressed(WPARAM key);

 private:
  bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) final;
  bool OnNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) final;

  const Control& control_;
};

}  // namespace ui::win32
