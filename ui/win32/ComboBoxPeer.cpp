// The card list: a COMBOBOX drop-down list, unsorted, so entry i stays item i.

#include "ui/Controls.h"
#include "ui/win32/Peers.h"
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

class ComboBoxPeer final : public WindowPeer {
 public:
  explicit ComboBoxPeer(Control& comboBox) : WindowPeer(comboBox) {
    CreateChild(L"COMBOBOX", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0, ListHeight());
    // The closed box's height follows from the font, as the placement's height does.
    SendMessageW(Handle(), CB_SETITEMHEIGHT, 0, Scaled(kItemHeight));
  }

  void ItemsCleared() override { SendMessageW(Handle(), CB_RESETCONTENT, 0, 0); }

  void ItemAdded(std::size_t index) override {
    const std::wstring item = Widen(Combo().Item(static_cast<int>(index)));
    SendMessageW(Handle(), CB_INSERTSTRING, index, reinterpret_cast<LPARAM>(item.c_str()));
  }

  // CB_SETCURSEL sends no change notification, as a selection from code must not.
  void ItemIndexChanged() override {
    SendMessageW(Handle(), CB_SETCURSEL, static_cast<WPARAM>(Combo().ItemIndex()), 0);
  }

  void Place(const Bounds& bounds) override {
    WindowPeer::Place({bounds.left, bounds.top, bounds.width, bounds.height + ListHeight()});
  }

 protected:
  bool OnNotify(UINT message, WPARAM wParam, LPARAM /*lParam*/, LRESULT& result) override {
    if (message != WM_COMMAND || HIWORD(wParam) != CBN_SELCHANGE) return false;
    Combo().UserSelect(static_cast<int>(SendMessageW(Handle(), CB_GETCURSEL, 0, 0)));
    result = 0;
    return true;
  }

 private:
  ComboBox& Combo() const { return static_cast<ComboBox&>(GetControl()); }
};

}  // namespace

std::unique_ptr<ControlPeer> MakeComboBoxPeer(Control& comboBox) {
  return std::make_unique<ComboBoxPeer>(comboBox);
}

}  // namespace ui::win32
