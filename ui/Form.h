#pragma once

#include <functional>
#include <string>

#include "ui/Control.h"

namespace ui {

// The top-level window. Its bounds are the outer size; the backend centres it on the screen.
class Form : public Container {
 public:
  Form(std::string caption, int outerWidth, int outerHeight);
  // The window is gone with the object, closed or not: no report may reach it afterwards.
  ~Form() override;

  // Window events, as the panel's logic wires them.
  std::function<void()> OnCreate;
  // Asked when the user closes the window; false keeps it open.
  std::function<bool()> OnCloseQuery;

  // Runs OnCreate once, before the window is first shown.
  void Create();
  // The user's close request: asks OnCloseQuery; when allowed, the window is gone: from then
  // on every hand-off from a worker is dropped. Returns whether it closed.
  bool UserClose();
  bool Closed() const { return closed_; }

 protected:
  // Ends the hand-off from workers: from now on every report is dropped unrun, and workers see
  // that the window is gone. A close does this after OnCloseQuery allowed it; a form whose close
  // must stop its workers from waiting again does it first.
  static void CloseHandOff();

 private:
  bool created_ = false;
  bool closed_ = false;
};

}  // namespace ui
