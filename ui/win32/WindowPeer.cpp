#include "ui/win32/WindowPeer.h"

#include <climits>

#include "ui/Control.h"
#include "ui/win32/Layout.h"
#include "ui/win32/Session.h"
#include "ui/win32/Text.h"
#include "ui/win32/WindowProcedure.h"

namespace ui::win32 {

namespace {

// Child ids start above the dialog manager's own (IDOK, IDCANCEL, ...).
constexpr int kFirstChildId = 100;

// Tab order: tab stops by their number, then the rest (labels) in the order they were made.
int TabKey(const Control& control) {
  const int order = control.GetPlacement().tabOrder;
  return order >= 0 ? order : INT_MAX;
}

// What a window's class makes of a message: its own procedure's answer, or for our classes
// the default one.
LRESULT Forward(WNDPROC original, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return original != nullptr ? CallWindowProcW(original, window, message, wParam, lParam)
                             : DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

WindowPeer::WindowPeer(Control& control) : control_(control) {}

WindowPeer::~WindowPeer() {
  HWND window = window_;
  if (window == nullptr) return;
  // Detached first, so the window's last messages never reach a peer half gone.
  Detach();
  DestroyWindow(window);
}

WindowPeer& WindowPeer::Of(const Control& control) {
  return static_cast<WindowPeer&>(*control.Peer());
}

void WindowPeer::TextChanged() {
  if (window_ != nullptr) SetWindowTextW(window_, Widen(control_.Text()).c_str());
}

void WindowPeer::VisibleChanged() {
  if (window_ != nullptr) ShowWindow(window_, control_.Visible() ? SW_SHOW : SW_HIDE);
}

void WindowPeer::EnabledChanged() {
  if (window_ != nullptr) EnableWindow(window_, control_.Enabled() ? TRUE : FALSE);
}

void WindowPeer::Place(const Bounds& bounds) {
  if (window_ == nullptr) return;
  SetWindowPos(window_, nullptr, bounds.left, bounds.top, bounds.width, bounds.height,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

void WindowPeer::SetStyle(DWORD bits, bool on) {
  if (window_ == nullptr) return;
  const auto style = static_cast<DWORD>(GetWindowLongW(window_, GWL_STYLE));
  SetWindowLongW(window_, GWL_STYLE, static_cast<LONG>(on ? style | bits : style & ~bits));
}

void WindowPeer::Create(const wchar_t* className, DWORD style, DWORD exStyle, const Bounds& bounds,
                        HWND parent, HMENU menu) {
  const Session* session = Session::Current();
  if (session == nullptr) return;
  // Our classes take the peer at WM_NCCREATE; the standard ones ignore it.
  HWND window = CreateWindowExW(exStyle, className, Widen(control_.Text()).c_str(), style,
                                bounds.left, bounds.top, bounds.width, bounds.height, parent, menu,
                                session->Instance(), this);
  if (window == nullptr) return;
  if (window_ == nullptr) {
    // A standard control: its user data first, so that its new procedure always finds the peer.
    window_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    original_ = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
        window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WindowProcedure<WindowPeer>)));
  }
  SendMessageW(window_, WM_SETFONT, reinterpret_cast<WPARAM>(session->Font()), FALSE);
}

void WindowPeer::CreateChild(const wchar_t* className, DWORD style, DWORD exStyle,
                             int extraHeight) {
  const Session* session = Session::Current();
  HWND parent = Of(*control_.Parent()).Handle();
  if (session == nullptr || parent == nullptr) return;
  static int nextId = kFirstChildId;
  Bounds bounds = ScaleBounds(control_.GetPlacement().bounds, session->Dpi());
  bounds.height += extraHeight;
  // Clipped by its siblings: a label that overlaps a button never paints over it.
  style |= WS_CHILD | WS_CLIPSIBLINGS | (control_.Visible() ? WS_VISIBLE : 0) |
           (control_.Enabled() ? 0 : WS_DISABLED);
  Create(className, style, exStyle, bounds, parent,
         reinterpret_cast<HMENU>(static_cast<INT_PTR>(nextId++)));
  if (window_ != nullptr) TakeTabPlace();
}

void WindowPeer::TakeTabPlace() {
  // The siblings made before are in tab order already; this one goes after the last of them
  // that comes before it (made earlier, so it wins a tie).
  const Container& parent = *control_.Parent();
  const int key = TabKey(control_);
  const Control* before = nullptr;
  for (int i = 0; i < parent.ControlCount(); ++i) {
    const Control& sibling = parent.Controls(i);
    if (&sibling == &control_ || Of(sibling).Handle() == nullptr || TabKey(sibling) > key) continue;
    if (before == nullptr || TabKey(sibling) >= TabKey(*before)) before = &sibling;
  }
  SetWindowPos(window_, before != nullptr ? Of(*before).Handle() : HWND_TOP, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

bool WindowPeer::OnNotify(UINT, WPARAM, LPARAM, LRESULT&) { return false; }

bool WindowPeer::OnMessage(UINT, WPARAM, LPARAM, LRESULT&) { return false; }

LRESULT WindowPeer::CallOriginal(UINT message, WPARAM wParam, LPARAM lParam) {
  return Forward(original_, window_, message, wParam, lParam);
}

WindowPeer* WindowPeer::ChildPeer(HWND child) const {
  if (child == nullptr || GetParent(child) != window_) return nullptr;
  return reinterpret_cast<WindowPeer*>(GetWindowLongPtrW(child, GWLP_USERDATA));
}

void WindowPeer::Detach() {
  if (original_ != nullptr) {
    SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original_));
  }
  SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
  window_ = nullptr;
}

LRESULT WindowPeer::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // A handler may destroy the window, and with it what the peer knows of it.
  const WNDPROC original = original_;
  HWND child = nullptr;
  switch (message) {
    case WM_NCCREATE:
      window_ = window;
      break;
    case WM_COMMAND:
      child = reinterpret_cast<HWND>(lParam);
      break;
    case WM_DRAWITEM:
      if (wParam != 0) child = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)->hwndItem;
      break;
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
      child = reinterpret_cast<HWND>(lParam);
      break;
    case WM_SIZE:
      if (wParam != SIZE_MINIMIZED) Resized();
      break;
    case WM_NCDESTROY:
      Detach();
      return Forward(original, window, message, wParam, lParam);
    default:
      break;
  }
  LRESULT result = 0;
  if (WindowPeer* target = ChildPeer(child); target != nullptr) {
    if (target->OnNotify(message, wParam, lParam, result)) return result;
  }
  if (OnMessage(message, wParam, lParam, result)) return result;
  return Forward(original, window, message, wParam, lParam);
}

}  // namespace ui::win32
