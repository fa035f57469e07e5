// Labels: owner-drawn STATIC windows of a fixed size that show their text at the bottom edge.
// The text is still the window's own, for anything that reads it.

#include "Control.h"
#include "Peers.h"
#include "Text.h"
#include "WindowPeer.h"

namespace ui::win32 {

namespace {

class LabelPeer final : public WindowPeer {
 public:
  explicit LabelPeer(Control& label) : WindowPeer(label) {
    CreateChild(L"STATIC", SS_OWNERDRAW, 0);
  }

  void TextChanged() override {
    WindowPeer::TextChanged();
    Repaint();
  }

  void EnabledChanged() override {
    WindowPeer::EnabledChanged();
    Repaint();
  }

 protected:
  bool OnNotify(UINT message, WPARAM /*wParam*/, LPARAM lParam, LRESULT& result) override {
    if (message != WM_DRAWITEM) return false;
    const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    FillRect(item.hDC, &item.rcItem, GetSysColorBrush(COLOR_BTNFACE));
    SetBkMode(item.hDC, TRANSPARENT);
    SetTextColor(item.hDC, GetSysColor(GetControl().Enabled() ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    const auto font = reinterpret_cast<HFONT>(SendMessageW(Handle(), WM_GETFONT, 0, 0));
    const HGDIOBJ previous = SelectObject(item.hDC, font);
    const std::wstring text = Widen(GetControl().Text());
    RECT area = item.rcItem;
    DrawTextW(item.hDC, text.c_str(), static_cast<int>(text.size()), &area,
              DT_LEFT | DT_BOTTOM | DT_SINGLELINE);
    SelectObject(item.hDC, previous);
    result = TRUE;
    return true;
  }

 private:
  void Repaint() {
    if (Handle() != nullptr) InvalidateRect(Handle(), nullptr, TRUE);
  }
};

}  // namespace

std::unique_ptr<ControlPeer> MakeLabelPeer(Control& label) {
  return std::make_unique<LabelPeer>(label);
}

}  // namespace ui::win32
