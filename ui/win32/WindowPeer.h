#pragma once

// The peer of a control that is a real window. It creates the window, keeps it in step with the
// control, and handles its messages before the window class does: a window of one of our classes
// has the peer from WM_NCCREATE on, a standard control is subclassed once made. The peer is in
// the window's user data (see WindowProcedure.h). A parent passes its children's notifications
// on to the child's peer. Window thread only.

#include <windows.h>

#include "ui/ControlPeer.h"
#include "ui/Geometry.h"

namespace ui {
class Control;
}  // namespace ui

namespace ui::win32 {

class WindowPeer : public ControlPeer {
 public:
  ~WindowPeer() override;
  WindowPeer(const WindowPeer&) = delete;
  WindowPeer& operator=(const WindowPeer&) = delete;

  // Every control of this backend has one.
  static WindowPeer& Of(const Control& control);

  // Null once the window is gone.
  HWND Handle() const { return window_; }

  void TextChanged() override;
  void VisibleChanged() override;
  void EnabledChanged() override;

  // Moves the window to `bounds`, in device pixels within the parent's client area.
  virtual void Place(const Bounds& bounds);
  // Sets or clears style bits of the window.
  void SetStyle(DWORD bits, bool on);

  // Every message to the window, from its window procedure.
  LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

 protected:
  explicit WindowPeer(Control& control);

  // Creates the window at `bounds` (device pixels) in `parent`, with the control's text and the
  // display's font.
  void Create(const wchar_t* className, DWORD style, DWORD exStyle, const Bounds& bounds,
              HWND parent, HMENU menu);
  // Creates the window inside the parent's, at the control's place at the display's scale and
  // in the parent's tab order. `extraHeight` is added to the window's height (a drop-down
  // list's height counts its list).
  void CreateChild(const wchar_t* className, DWORD style, DWORD exStyle, int extraHeight = 0);

  // A notification of its window that the parent passed on (WM_COMMAND, WM_DRAWITEM,
  // WM_CTLCOLOR*). True when handled, with the answer in `result`.
  virtual bool OnNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
  // A message to its own window, before the window class sees it; true when handled.
  virtual bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
  // The window has a new size, and is not minimised.
  virtual void Resized() {}
  // What the window class makes of a message.
  LRESULT CallOriginal(UINT message, WPARAM wParam, LPARAM lParam);

 private:
  // The peer of a child of this window that sent it a notification, or null (a drop-down
  // list's own window, say).
  WindowPeer* ChildPeer(HWND child) const;
  // Puts the window after the siblings that come before it in tab order.
  void TakeTabPlace();
  // From here on the window's messages go straight to its class.
  void Detach();

  Control& control_;
  HWND window_ = nullptr;
  // A standard control's own procedure, which the peer's comes before; null for our classes.
  WNDPROC original_ = nullptr;
};

}  // namespace ui::win32
