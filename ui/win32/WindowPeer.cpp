#include "ui/win32/WindowPeer.h"

#include <climits>
#include <unordered_map>

#include "ui/Control.h"
#include "ui/win32/Layout.h"
#include "ui/win32/Session.h"
#include "ui/win32/Text.h"

namespace ui::win32 {

namespace {

// This backend's windows and their peers, on the window's thread. Every message to one of them
// looks its peer up, and under Wine a window property would make that a round trip to Wine's
// server. Never destroyed, so a window that goes during the program's exit still finds it.
std::unordered_map<HWND, WindowPeer*>& Peers() {
  static auto* const peers = new std::unordered_map<HWND, WindowPeer*>;
  return *peers;
}

// Child ids start above the dialog manager's own (IDOK, IDCANCEL, ...).
constexpr int kFirstChildId = 100;

// Tab order: tab stops by their number, then the rest (labels) in the order they were made.
int TabKey(const Control& control) {
  const int order = control.GetPlacement().tabOrder;
  return order >= 0 ? order : INT_MAX;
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
  HWND window = CreateWindowExW(exStyle, className, Widen(control_.Text()).c_str(), style,
                                bounds.left, bounds.top, bounds.width, bounds.height, parent, menu,
                                session->Instance(), nullptr);
  if (window == nullptr) return;
  window_ = window;
  Peers()[window_] = this;
  original_ = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WindowPeer::Procedure)));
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
  return CallWindowProcW(original_, window_, message, wParam, lParam);
}

WindowPeer* WindowPeer::FromHandle(HWND window) {
  const auto found = Peers().find(window);
  return found != Peers().end() ? found->second : nullptr;
}

void WindowPeer::Detach() {
  Peers().erase(window_);
  SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original_));
  window_ = nullptr;
}

LRESULT CALLBACK WindowPeer::Procedure(HWND window, UINT message, WPARAM wParam,
                                       LPARAM lParam) noexcept {
  WindowPeer* peer = FromHandle(window);
  return peer != nullptr ? peer->Dispatch(message, wParam, lParam)
                         : DefWindowProcW(window, message, wParam, lParam);
}

LRESULT WindowPeer::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
  // A handler may destroy the window, and with it what the peer knows of it.
  HWND window = window_;
  const WNDPROC original = original_;
  HWND child = nullptr;
  switch (message) {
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
      return CallWindowProcW(original, window, message, wParam, lParam);
    default:
      break;
  }
  LRESULT result = 0;
  if (WindowPeer* target = FromHandle(child); target != nullptr && target != this) {
    if (target->OnNotify(message, wParam, lParam, result)) return result;
  }
  if (OnMessage(message, wParam, lParam, result)) return result;
  return CallWindowProcW(original, window, message, wParam, lParam);
}

}  // namespace ui::win32
