// Labels: owner-drawn STATIC windows of a fixed size that show their text at the bottom edge.
// The text is still the window's own, for anything that reads it.

#include "ui/Backend.h"
#include "ui/Controls.h"
#include "ui/win32/Text.h"
#include "ui/win32/WindowPeer.h"

namespace ui::win32 {

namespace {

// A label that counts interrupts may change thousands of times a second; painting each change
// would cost more than the change itself, and no one sees more than a frame of them.
constexpr UINT_PTR kRepaintTimer = 1;
constexpr UINT kFrameMs = 16;

class LabelPeer final : public WindowPeer {
 public:
  explicit LabelPeer(Label& label) : WindowPeer(label), label_(label) {
    CreateChild(L"STATIC", SS_OWNERDRAW, 0);
  }

  // The STATIC would paint at once on WM_SETTEXT, so the text goes past it to the window
  // itself; a paint within a frame shows the latest.
  void TextChanged() override {
    if (Handle() == nullptr) return;
    const std::wstring text = Widen(label_.Text());
    DefWindowProcW(Handle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    RepaintSoon();
  }

  void EnabledChanged() override {
    WindowPeer::EnabledChanged();
    RepaintSoon();
  }

 protected:
  bool OnNotify(UINT message, WPARAM /*wParam*/, LPARAM lParam, LRESULT& result) override {
    if (message != WM_DRAWITEM) return false;
    const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    FillRect(item.hDC, &item.rcItem, GetSysColorBrush(COLOR_BTNFACE));
    SetBkMode(item.hDC, TRANSPARENT);
    SetTextColor(item.hDC, GetSysColor(label_.Enabled() ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    const auto font = reinterpret_cast<HFONT>(SendMessageW(Handle(), WM_GETFONT, 0, 0));
    const HGDIOBJ previous = SelectObject(item.hDC, font);
    const std::wstring text = Widen(label_.Text());
    RECT area = item.rcItem;
    DrawTextW(item.hDC, text.c_str(), static_cast<int>(text.size()), &area,
              DT_LEFT | DT_BOTTOM | DT_SINGLELINE);
    SelectObject(item.hDC, previous);
    result = TRUE;
    return true;
  }

  bool OnMessage(UINT message, WPARAM wParam, LPARAM /*lParam*/, LRESULT& result) override {
    if (message != WM_TIMER || wParam != kRepaintTimer) return false;
    KillTimer(Handle(), kRepaintTimer);
    repaintArmed_ = false;
    InvalidateRect(Handle(), nullptr, TRUE);
    result = 0;
    return true;
  }

 private:
  // Changes before the timer fires share its paint. The timer goes with the window.
  void RepaintSoon() {
    if (Handle() == nullptr || repaintArmed_) return;
    repaintArmed_ = SetTimer(Handle(), kRepaintTimer, kFrameMs, nullptr) != 0;
    if (!repaintArmed_) InvalidateRect(Handle(), nullptr, TRUE);
  }

  const Label& label_;
  bool repaintArmed_ = false;
};

}  // namespace

}  // namespace ui::win32

namespace ui {

std::unique_ptr<ControlPeer> CreatePeer(Label& label) {
  return std::make_unique<win32::LabelPeer>(label);
}

}  // namespace ui
