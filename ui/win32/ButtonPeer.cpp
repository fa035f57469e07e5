#include "ui/win32/ButtonPeer.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "ui/Control.h"

namespace ui::win32 {

namespace {

// The control an arrow key takes the focus to from `control`: the next or the previous of its
// parent's controls in tab order that may have the focus, radio buttons left out.
const Control& ControlAfterArrow(const Control& control, WPARAM key) {
  const Container& parent = *control.Parent();
  std::vector<const Control*> walk;
  for (int i = 0; i < parent.ControlCount(); ++i) {
    const Control& sibling = parent.Controls(i);
    if (sibling.GetPlacement().tabOrder >= 0 && sibling.Kind() != ControlKind::RadioButton &&
        sibling.Visible() && sibling.Enabled()) {
      walk.push_back(&sibling);
    }
  }
  std::ranges::stable_sort(walk, {}, [](const Control* c) { return c->GetPlacement().tabOrder; });
  const auto at = std::ranges::find(walk, &control);
  if (at == walk.end()) return control;
  const auto count = static_cast<std::ptrdiff_t>(walk.size());
  const std::ptrdiff_t step = key == VK_DOWN || key == VK_RIGHT ? 1 : count - 1;
  const Control* const next = walk[static_cast<std::size_t>((at - walk.begin() + step) % count)];
  return *next;
}

}  // namespace

ButtonPeer::ButtonPeer(Control& control, DWORD style) : WindowPeer(control), control_(control) {
  CreateChild(L"BUTTON", style, 0);
}

bool ButtonPeer::IsArrow(WPARAM key) {
  return key == VK_UP || key == VK_DOWN || key == VK_LEFT || key == VK_RIGHT;
}

bool ButtonPeer::WindowChecked() const {
  return SendMessageW(Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void ButtonPeer::ShowChecked(bool checked) {
  SendMessageW(Handle(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void ButtonPeer::KeyPressed(WPARAM key) {
  if (IsArrow(key)) SetFocus(Of(ControlAfterArrow(control_, key)).Handle());
}

bool ButtonPeer::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  if (message == WM_KEYDOWN && TakesKey(wParam)) {
    KeyPressed(wParam);
    result = 0;
    return true;
  }
  if (message != WM_GETDLGCODE) return false;
  // The message the dialog manager asks about: only a key the button takes, pressed on it.
  const auto* key = reinterpret_cast<const MSG*>(lParam);
  if (key == nullptr || key->hwnd != Handle() || key->message != WM_KEYDOWN ||
      !TakesKey(key->wParam)) {
    return false;
  }
  result = CallOriginal(message, wParam, lParam) | DLGC_WANTMESSAGE;
  return true;
}

bool ButtonPeer::OnNotify(UINT message, WPARAM wParam, LPARAM /*lParam*/, LRESULT& result) {
  if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return false;
  Clicked();
  result = 0;
  return true;
}

}  // namespace ui::win32
