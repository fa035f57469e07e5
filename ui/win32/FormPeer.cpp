// The top-level window: centred on the screen at its outer size, button-face background. It
// asks the form before it closes, at a close request or at the end of the Windows session, and
// hands the keyboard focus back to the control that had it.

#include "ui/Backend.h"
#include "ui/Form.h"
#include "ui/win32/ContainerPeer.h"
#include "ui/win32/Session.h"

namespace ui::win32 {

namespace {

class FormPeer final : public ContainerPeer {
 public:
  explicit FormPeer(Form& form) : ContainerPeer(form), form_(form) {
    const Session* session = Session::Current();
    if (session == nullptr) return;
    const Bounds& outer = form.GetPlacement().bounds;
    const int width = session->Scale(outer.width);
    const int height = session->Scale(outer.height);
    Create(kFormClass, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, WS_EX_CONTROLPARENT,
           {(GetSystemMetrics(SM_CXSCREEN) - width) / 2,
            (GetSystemMetrics(SM_CYSCREEN) - height) / 2, width, height},
           nullptr, nullptr);
    // The children's places were made for the client area of this outer size.
    KeepDesignClient();
  }

 protected:
  bool OnMessage(UINT message, WPARAM wParam, LPARAM /*lParam*/, LRESULT& result) override {
    switch (message) {
      case WM_CLOSE:
        Close();
        result = 0;
        return true;
      // Logging off or shutting down: the end may still be called off, so only its coming
      // is answered; the close runs when it comes, and must be done by then.
      case WM_QUERYENDSESSION:
        result = TRUE;
        return true;
      case WM_ENDSESSION:
        if (wParam != FALSE) Close();
        result = 0;
        return true;
      case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE) SaveFocus();
        return false;
      // A minimised window stays active, and its restore focuses the window itself.
      case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_MINIMIZE) SaveFocus();
        return false;
      case WM_SETFOCUS: {
        HWND target = focus_ != nullptr && IsChild(Handle(), focus_)
                          ? focus_
                          : GetNextDlgTabItem(Handle(), nullptr, FALSE);
        if (target != nullptr) SetFocus(target);
        result = 0;
        return true;
      }
      default:
        return false;
    }
  }

 private:
  // The form's close path; when the form allows it, the window goes.
  void Close() {
    if (form_.UserClose()) DestroyWindow(Handle());
  }

  void SaveFocus() {
    HWND focus = GetFocus();
    if (focus != nullptr && IsChild(Handle(), focus)) focus_ = focus;
  }

  Form& form_;
  HWND focus_ = nullptr;  // the control that had the focus when the window was last left
};

}  // namespace

}  // namespace ui::win32

namespace ui {

std::unique_ptr<ControlPeer> CreatePeer(Form& form) {
  return std::make_unique<win32::FormPeer>(form);
}

}  // namespace ui
