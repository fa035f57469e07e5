#pragma once

// Sees a window's messages, each after the window's own procedure has handled it, by
// subclassing the window: how a benchmark times what the panel's windows do without changing
// them. Window's thread only; one watch a window at a time, gone before the window.

#include <windows.h>

#include <functional>

namespace bench {

class MessageWatch {
 public:
  using Seen = std::function<void(UINT message, WPARAM wParam, LPARAM lParam)>;

  MessageWatch(HWND window, Seen seen);
  ~MessageWatch();
  MessageWatch(const MessageWatch&) = delete;
  MessageWatch& operator=(const MessageWatch&) = delete;

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam,
                                    LPARAM lParam) noexcept;

  HWND window_;
  WNDPROC original_ = nullptr;
  Seen seen_;
};

}  // namespace bench
