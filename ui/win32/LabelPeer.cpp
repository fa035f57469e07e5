// Labels: owner-drawn STATIC windows of a fixed size that show their text at the bottom edge.
// The text is the control's: the window answers it to anything in the process that asks, and is
// given it as it is painted, for anything outside.

#include <algorithm>
#include <chrono>
#include <cwchar>

#include "ui/Backend.h"
#include "ui/Controls.h"
#include "ui/win32/Session.h"
#include "ui/win32/Text.h"
#include "ui/win32/WindowPeer.h"

namespace ui::win32 {

namespace {

// A label that counts interrupts may change thousands of times a second; painting each change
// would cost more than the change itself, and no one sees more than a frame of them. The label
// is painted after a turn of the loop once a frame has passed since its last paint. Its timer,
// two frames long, stays armed while the label keeps changing (arming and killing it a frame,
// inside the report that changed the label, took two round trips to Wine's server): a tick in
// our loop only brings a turn, which pays after the reports; a tick in a loop not ours paints.
constexpr std::chrono::milliseconds kFrame{16};
constexpr UINT_PTR kRepaintTimer = 1;
constexpr UINT kLatePaintMs = 32;

class LabelPeer final : public WindowPeer, public Session::FramePaint {
 public:
  explicit LabelPeer(Label& label)
      : WindowPeer(label), label_(label), session_(Session::Current()) {
    CreateChild(L"STATIC", SS_OWNERDRAW, 0);
  }

  ~LabelPeer() override {
    if (owes_ && session_ == Session::Current()) session_->Forget(*this);
  }

  LabelPeer(const LabelPeer&) = delete;
  LabelPeer& operator=(const LabelPeer&) = delete;

  // The STATIC would paint at once on WM_SETTEXT, and under Wine telling a window its text is a
  // round trip to the server, the whole cost of a count's refresh: within a frame or two the
  // window is told and painted, shown or not.
  void TextChanged() override {
    if (Handle() == nullptr) return;
    windowTextOld_ = true;
    OwePaint();
  }

  void EnabledChanged() override {
    WindowPeer::EnabledChanged();
    OwePaint();
  }

  bool PayIfDue(std::chrono::steady_clock::time_point now) override {
    if (now - lastPaint_ < kFrame) return false;
    Pay();
    return true;
  }

 protected:
  bool OnNotify(UINT message, WPARAM /*wParam*/, LPARAM lParam, LRESULT& result) override {
    if (message != WM_DRAWITEM) return false;
    lastPaint_ = std::chrono::steady_clock::now();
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

  bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
    switch (message) {
      case WM_GETTEXTLENGTH:
        result = static_cast<LRESULT>(Widen(label_.Text()).size());
        return true;
      case WM_GETTEXT:
        result = static_cast<LRESULT>(CopyText(reinterpret_cast<wchar_t*>(lParam), wParam));
        return true;
      case WM_TIMER:
        if (wParam != kRepaintTimer) return false;
        if (!owes_) {
          // Nothing changed since the last paint: the timer rests until the next change.
          KillTimer(Handle(), kRepaintTimer);
          timerArmed_ = false;
        } else if (!OurLoopTicks()) {
          if (session_ == Session::Current() && session_ != nullptr) session_->Forget(*this);
          Pay();
        }
        result = 0;
        return true;
      default:
        return false;
    }
  }

 private:
  bool OurLoopTicks() const {
    return session_ != nullptr && session_ == Session::Current() &&
           session_->TickFromOurLoop(Handle(), kRepaintTimer);
  }

  // Changes before the paint share it. The timer goes with the window.
  void OwePaint() {
    if (Handle() == nullptr || owes_) return;
    owes_ = true;
    if (session_ == Session::Current() && session_ != nullptr) session_->Owe(*this);
    if (!timerArmed_) timerArmed_ = SetTimer(Handle(), kRepaintTimer, kLatePaintMs, nullptr) != 0;
    if (!timerArmed_) InvalidateRect(Handle(), nullptr, TRUE);
  }

  void Pay() {
    owes_ = false;
    TellWindow();
    PaintNow();
  }

  // Drawn by its owner as on WM_PAINT, into a DC of its own: an invalidation and the paint it
  // asks for would take, under Wine, several round trips to the server while reports wait.
  void PaintNow() {
    HWND window = Handle();
    HDC dc = GetDC(window);
    if (dc == nullptr) {
      InvalidateRect(window, nullptr, TRUE);
      return;
    }
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_STATIC;
    item.CtlID = static_cast<UINT>(GetDlgCtrlID(window));
    item.itemAction = ODA_DRAWENTIRE;
    item.hwndItem = window;
    item.hDC = dc;
    GetClientRect(window, &item.rcItem);
    SendMessageW(GetParent(window), WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
    ReleaseDC(window, dc);
  }

  // Past the STATIC, which would paint at once.
  void TellWindow() {
    if (!windowTextOld_) return;
    windowTextOld_ = false;
    const std::wstring text = Widen(label_.Text());
    DefWindowProcW(Handle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }

  // As much of the text as fits in `size` characters with its terminator; the characters copied.
  std::size_t CopyText(wchar_t* buffer, std::size_t size) const {
    if (buffer == nullptr || size == 0) return 0;
    const std::wstring text = Widen(label_.Text());
    const std::size_t copied = std::min(text.size(), size - 1);
    std::wmemcpy(buffer, text.data(), copied);
    buffer[copied] = L'\0';
    return copied;
  }

  const Label& label_;
  Session* session_;
  bool owes_ = false;
  bool timerArmed_ = false;
  bool windowTextOld_ = false;  // the window's own text is not the control's yet
  std::chrono::steady_clock::time_point lastPaint_;
};

}  // namespace

}  // namespace ui::win32

namespace ui {

std::unique_ptr<ControlPeer> CreatePeer(Label& label) {
  return std::make_unique<win32::LabelPeer>(label);
}

}  // namespace ui
