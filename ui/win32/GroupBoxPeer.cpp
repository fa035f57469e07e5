// Group boxes: BUTTON windows that hold child windows, which the dialog manager tabs into.

#include "ui/Backend.h"
#include "ui/Controls.h"
#include "ui/win32/ContainerPeer.h"

namespace ui::win32 {

namespace {

class GroupBoxPeer final : public ContainerPeer {
 public:
  explicit GroupBoxPeer(GroupBox& groupBox) : ContainerPeer(groupBox) {
    CreateChild(L"BUTTON", BS_GROUPBOX, WS_EX_CONTROLPARENT);
    KeepDesignClient();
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

}  // namespace ui::win32

namespace ui {

std::unique_ptr<ControlPeer> CreatePeer(GroupBox& groupBox) {
  return std::make_unique<win32::GroupBoxPeer>(groupBox);
}

}  // namespace ui
