// The top-level window: centred on the screen at its outer size, button-face background. It
// asks the form before it closes, at a close request or at the end of the Windows session, and
// hands the keyboard focus back to the control that had it.

#include "ui/Form.h"
#include "ui/win32/Peers.h"
#include "ui/win32/Session.h"
#include "ui/win32/Text.h"
#include "ui/win32/WindowPeer.h"

namespace ui::win32 {

namespace {

class FormPeer final : public WindowPeer {
 public:
  explicit FormPeer(Control& form) : WindowPeer(form) {
    const Session* session = Session::Current();
    if (session == nullptr) return;
    const Bounds& outer = form.GetPlacement().bounds;
    const int width = session->Scale(outer.width);
    const int height = session->Scale(outer.height);
    HWND window = CreateWindowExW(WS_EX_CONTROLPARENT, kFormClass, Widen(form.Text()).c_str(),
                                  WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                                  (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
                                  (GetSystemMetrics(SM_CYSCREEN) - height) / 2, width, height,
                                  nullptr, nullptr, session->Instance(), nullptr);
    if (window == nullptr) return;
    // The children's places were made for the client area of this outer size.
    RECT client{};
    GetClientRect(window, &client);
    Adopt(window, {client.right, client.bottom});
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
    if (static_cast<Form&>(GetControl()).UserClose()) DestroyWindow(Handle());
  }

  void SaveFocus() {
    HWND focus = GetFocus();
    if (focus != nullptr && IsChild(Handle(), focus)) focus_ = focus;
  }

  HWND focus_ = nullptr;  // the control that had the focus when the window was last left
};

}  // namespace

std::unique_ptr<ControlPeer> MakeFormPeer(Control& form) {
  return std::make_unique<FormPeer>(form);
}

}  // namespace ui::win32
