// The card list: a COMBOBOX drop-down list, unsorted, so entry i stays item i. Its dropped-down
// part is as wide as its longest entry needs, so a long card name never hides the base address
// at its end, but no wider than the screen's work area.

#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>

#include <algorithm>

#include "ui/Backend.h"
#include "ui/Controls.h"
#include "ui/win32/Session.h"
#include "ui/win32/Text.h"
#include "ui/win32/WindowPeer.h"

namespace ui::win32 {

namespace {

constexpr int kItemHeight = 13;
constexpr int kDropDownItems = 8;

int Scaled(int length) {
  const Session* session = Session::Current();
  return session != nullptr ? session->Scale(length) : length;
}

// A combo box's window height counts its dropped-down list.
int ListHeight() { return kDropDownItems * Scaled(kItemHeight) + 2; }

// What the dropped-down list adds to its entries' text: a margin each side of the text, the
// scroll bar and the frame.
int ListMargins() {
  return 2 * GetSystemMetrics(SM_CXEDGE) + GetSystemMetrics(SM_CXVSCROLL) +
         2 * GetSystemMetrics(SM_CXBORDER);
}

RECT WorkArea() {
  RECT area{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  return area;
}

// The dropped-down list opens at the closed box's left edge; one wider than the room to the
// work area's right edge moves left, so the ends of its entries stay in view.
LRESULT CALLBACK KeepInWorkArea(HWND list, UINT message, WPARAM wParam, LPARAM lParam,
                                UINT_PTR /*id*/, DWORD_PTR /*data*/) noexcept {
  if (message == WM_WINDOWPOSCHANGING) {
    auto& position = *reinterpret_cast<WINDOWPOS*>(lParam);
    if ((position.flags & (SWP_NOMOVE | SWP_NOSIZE)) == 0) {
      const RECT area = WorkArea();
      position.x = std::max(std::min(position.x, static_cast<int>(area.right) - position.cx),
                            static_cast<int>(area.left));
    }
  }
  return DefSubclassProc(list, message, wParam, lParam);
}

class ComboBoxPeer final : public WindowPeer {
 public:
  explicit ComboBoxPeer(ComboBox& comboBox) : WindowPeer(comboBox), comboBox_(comboBox) {
    CreateChild(L"COMBOBOX", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0, ListHeight());
    // The closed box's height follows from the font, as the placement's height does.
    SendMessageW(Handle(), CB_SETITEMHEIGHT, 0, Scaled(kItemHeight));
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    if (Handle() != nullptr && GetComboBoxInfo(Handle(), &info)) {
      SetWindowSubclass(info.hwndList, &KeepInWorkArea, 0, 0);
    }
    // Entries are measured as they come, in a DC of the peer's own: thousands of cards must
    // not cost a window DC each.
    measure_ = CreateCompatibleDC(nullptr);
    if (measure_ != nullptr && Handle() != nullptr) {
      SelectObject(measure_, reinterpret_cast<HFONT>(SendMessageW(Handle(), WM_GETFONT, 0, 0)));
    }
  }

  ~ComboBoxPeer() override {
    if (measure_ != nullptr) DeleteDC(measure_);
  }

  ComboBoxPeer(const ComboBoxPeer&) = delete;
  ComboBoxPeer& operator=(const ComboBoxPeer&) = delete;

  void ItemsCleared() override {
    SendMessageW(Handle(), CB_RESETCONTENT, 0, 0);
    widestText_ = 0;
    SendMessageW(Handle(), CB_SETDROPPEDWIDTH, 0, 0);
  }

  void ItemAdded(std::size_t index) override {
    const std::wstring item = Widen(comboBox_.Item(static_cast<int>(index)));
    SendMessageW(Handle(), CB_INSERTSTRING, index, reinterpret_cast<LPARAM>(item.c_str()));
    const int textWidth = TextWidth(item);
    if (textWidth <= widestText_) return;
    widestText_ = textWidth;
    // Less than the closed box's width leaves the list at that width.
    const RECT area = WorkArea();
    const int width = std::min(textWidth + ListMargins(), static_cast<int>(area.right - area.left));
    SendMessageW(Handle(), CB_SETDROPPEDWIDTH, static_cast<WPARAM>(width), 0);
  }

  // CB_SETCURSEL sends no change notification, as a selection from code must not.
  void ItemIndexChanged() override {
    SendMessageW(Handle(), CB_SETCURSEL, static_cast<WPARAM>(comboBox_.ItemIndex()), 0);
  }

  void Place(const Bounds& bounds) override {
    WindowPeer::Place({bounds.left, bounds.top, bounds.width, bounds.height + ListHeight()});
  }

 protected:
  bool OnNotify(UINT message, WPARAM wParam, LPARAM /*lParam*/, LRESULT& result) override {
    if (message != WM_COMMAND || HIWORD(wParam) != CBN_SELCHANGE) return false;
    comboBox_.UserSelect(static_cast<int>(SendMessageW(Handle(), CB_GETCURSEL, 0, 0)));
    result = 0;
    return true;
  }

  // The window class hands the system keys to its list, a window of its own, where Alt+F4 would
  // close nothing: it goes where any other control sends it, to the window's close.
  bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
    if (message != WM_SYSKEYDOWN || wParam != VK_F4 || (HIWORD(lParam) & KF_ALTDOWN) == 0) {
      return false;
    }
    result = DefWindowProcW(Handle(), message, wParam, lParam);
    return true;
  }

 private:
  int TextWidth(const std::wstring& text) const {
    SIZE size{};
    if (measure_ == nullptr ||
        !GetTextExtentPoint32W(measure_, text.c_str(), static_cast<int>(text.size()), &size)) {
      return 0;
    }
    return size.cx;
  }

  ComboBox& comboBox_;
  HDC measure_ = nullptr;  // holds the list's font
  int widestText_ = 0;     // of the entries so far
};

}  // namespace

}  // namespace ui::win32

namespace ui {

std::unique_ptr<ControlPeer> CreatePeer(ComboBox& comboBox) {
  return std::make_unique<win32::ComboBoxPeer>(comboBox);
}

}  // namespace ui
