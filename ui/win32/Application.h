#pragma once

// The Win32 backend's application: the window's thread is the one that makes it. Construct it
// before the form; it installs the hand-off that brings workers' reports to this thread.

#include <windows.h>

#include <chrono>
#include <functional>
#include <memory>

namespace ui {
class Control;
class Form;
}  // namespace ui

namespace ui::win32 {

class Session;

// One at a time.
class Application {
 public:
  Application();
  ~Application();  // late reports are dropped from here on
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // Shows the form and runs the message loop until its window is gone. The program's exit code.
  int Run(Form& form);

  // Lays out the form and shows it, with the focus on its first control in tab order.
  void Show(Form& form);
  // Processes messages until `done` holds, or `timeout` passes (false).
  bool RunUntil(const std::function<bool()>& done,
                std::chrono::milliseconds timeout = std::chrono::seconds(10));

 private:
  // One turn of the loop: every message that is due (dispatched with `dialog`'s keyboard
  // handling, or else its own top-level window's), then one batch of reports, then the paints
  // whose frame has come. False on WM_QUIT.
  bool Turn(HWND dialog);
  // Up to `timeoutMs` for the next message or report; no wait while the last batch left some.
  void WaitForWork(DWORD timeoutMs);

  std::unique_ptr<Session> session_;
  bool reportsLeft_ = false;
};

// The control's window; null once it is gone.
HWND WindowOf(const Control& control);

}  // namespace ui::win32
