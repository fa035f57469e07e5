#include "ui/win32/ButtonPeer.h"

namespace ui::win32 {

ButtonPeer::ButtonPeer(Control& control, DWORD style) : WindowPeer(control) {
  CreateChild(L"BUTTON", style, 0);
}

bool ButtonPeer::IsArrow(WPARAM key) {
  return key == VK_UP || key == VK_DOWN || key == VK_LEFT || key == VK_RIGHT;
}

bool ButtonPeer::WindowChecked() const {
  return SendMessageW(Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void ButtonPeer::ShowChecked(bool checked) {
  SendMessageW(Handle(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

bool ButtonPeer::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  if (message != WM_GETDLGCODE) return false;
  // The message the dialog manager asks about: only an arrow key pressed on this window.
  const auto* key = reinterpret_cast<const MSG*>(lParam);
  if (key == nullptr || key->hwnd != Handle() || key->message != WM_KEYDOWN ||
      !IsArrow(key->wParam)) {
    return false;
  }
  result = CallOriginal(message, wParam, lParam) | DLGC_WANTARROWS;
  return true;
}

bool ButtonPeer::OnNotify(UINT message, WPARAM wParam, LPARAM /*lParam*/, LRESULT& result) {
  if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return false;
  Clicked();
  result = 0;
  return true;
}

}  // namespace ui::win32
