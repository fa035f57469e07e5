// Panels (a class of ours, no bevel) and group boxes (BUTTON). Both hold child windows, which
// the dialog manager tabs into.

#include "ui/Control.h"
#include "ui/win32/Peers.h"
#include "ui/win32/Session.h"
#include "ui/win32/Text.h"
#include "ui/win32/WindowPeer.h"

namespace ui::win32 {

namespace {

class PanelPeer final : public WindowPeer {
 public:
  explicit PanelPeer(Control& panel) : WindowPeer(panel) {
    CreateChild(kPanelClass, WS_CLIPCHILDREN, WS_EX_CONTROLPARENT);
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
    const std::wstring caption = Widen(GetControl().Text());
    DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &client,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    SelectObject(dc, previous);
    EndPaint(Handle(), &paint);
  }

  HFONT font_ = nullptr;
};

class GroupBoxPeer final : public WindowPeer {
 public:
  explicit GroupBoxPeer(Control& groupBox) : WindowPeer(groupBox) {
    CreateChild(L"BUTTON", BS_GROUPBOX, WS_EX_CONTROLPARENT);
  }

 protected:
  // A group box paints only its frame and caption; its parent clips its children, so the
  // inside is painted here.
  bool OnMessage(UINT message, WPARAM wParam, LPARAM /*lParam*/, LRESULT& result) override {
    if (message != WM_ERASEBKGND) return false;
    RECT client{};
    GetClientRect(Handle(), &client);
    FillRect(reinterpret_cast<HDC>(wParam), &client, GetSysColorBrush(COLOR_BTNFACE));
    result = 1;
    return true;
  }
};

}  // namespace

std::unique_ptr<ControlPeer> MakePanelPeer(Control& panel) {
  return std::make_unique<PanelPeer>(panel);
}

std::unique_ptr<ControlPeer> MakeGroupBoxPeer(Control& groupBox) {
  return std::make_unique<GroupBoxPeer>(groupBox);
}

}  // namespace ui::win32
