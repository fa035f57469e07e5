#pragma once

// The window procedure of an object's window: the object given to CreateWindowEx is kept in the
// window's user data from WM_NCCREATE on, and every message from then goes to its
// HandleMessage. A window made without it (a standard control) may be given it later: its user
// data set first, then this procedure. Reading the user data is answered in the process, even
// under Wine, where a window property would be a round trip to its server.

#include <windows.h>

namespace ui::win32 {

template <class Object>
LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* object = reinterpret_cast<Object*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  return object != nullptr ? object->HandleMessage(window, message, wParam, lParam)
                           : DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace ui::win32
