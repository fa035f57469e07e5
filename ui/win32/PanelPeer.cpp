// Panels: a class of ours, no bevel, the caption in the middle. Their child windows are tabbed
// into by the dialog manager.

#include "ui/Backend.h"
#include "ui/Controls.h"
#include "ui/win32/ContainerPeer.h"
#include "ui/win32/Session.h"
#include "ui/win32/Text.h"

namespace ui::win32 {

namespace {

class PanelPeer final : public ContainerPeer {
 public:
  explicit PanelPeer(Panel& panel) : ContainerPeer(panel), panel_(panel) {
    CreateChild(kPanelClass, WS_CLIPCHILDREN, WS_EX_CONTROLPARENT);
    KeepDesignClient();
  }

  void TextChanged() override {
    WindowPeer::TextChanged();
    if (Handle() != nullptr) InvalidateRect(Handle(), nullptr, TRUE);
  }

 protected:
  bool OnMessage(UINT message, WPARAM wParam, LPARAM /*lParam*/, LRESULT& result) override {
    switch (message) {
      // The window class keeps no font of its own.
      case WM_SETFONT:
        font_ = reinterpret_cast<HFONT>(wParam);
        result = 0;
        return true;
      case WM_GETFONT:
        result = reinterpret_cast<LRESULT>(font_);
        return true;
      case WM_PAINT:
        Paint();
        result = 0;
        return true;
      default:
        return false;
    }
  }

 private:
  // The caption sits in the middle, under whatever covers it.
  void Paint() {
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(Handle(), &paint);
    RECT client{};
    GetClientRect(Handle(), &client);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    const HGDIOBJ previous = SelectObject(dc, font_);
    const std::wstring caption = Widen(panel_.Text());
    DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &client,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    SelectObject(dc, previous);
    EndPaint(Handle(), &paint);
  }

  const Panel& panel_;
  HFONT font_ = nullptr;
};

}  // namespace

}  // namespace ui::win32

namespace ui {

std::unique_ptr<ControlPeer> CreatePeer(Panel& panel) {
  return std::make_unique<win32::PanelPeer>(panel);
}

}  // namespace ui
