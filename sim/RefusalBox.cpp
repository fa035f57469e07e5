// The bank's box for a refusal of its file or its variables, for a user who has no standard
// error to read: one box, on a thread of its own so that no driver call waits for the user. It
// waits for the panel's window to show (the window of the thread that made the first call), then
// shows beside it, owned by it and without taking the keyboard; with no window shown in 10 s,
// alone in the middle of the screen. The thread ends when the box is closed.

#include <windows.h>

#include <algorithm>
#include <string>
#include <thread>

#include "sim/Platform.h"

namespace cardsim {

namespace {

constexpr const wchar_t* kTitle = L"IrqPanel simulated card bank";
constexpr const wchar_t* kClass = L"IrqPanelBankRefusal";
constexpr const wchar_t* kWhatToDo =
    L"The simulated bank has no cards until this is put right. Correct the file, or set only one "
    L"of CARDSIM_SCENARIO and CARDSIM_REPLAY, then start IrqPanel again. \"cardctl.exe check\", "
    L"in the folder of the simulated bank, checks what they name.";
constexpr DWORD kOwnerWaitMs = 10000;
constexpr DWORD kLookEveryMs = 50;
constexpr int kMargin = 12;
constexpr int kTextWidth = 440;
constexpr int kFieldMargin = 4;  // an edit field's own, each side
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 24;

bool StandardErrorLeadsSomewhere() {
  const HANDLE standardError = GetStdHandle(STD_ERROR_HANDLE);
  return standardError != nullptr && standardError != INVALID_HANDLE_VALUE &&
         GetFileType(standardError) != FILE_TYPE_UNKNOWN;
}

std::wstring Wide(const std::string& text) {
  std::wstring wide(text.size(), L'\0');
  wide.resize(static_cast<std::size_t>(
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                          static_cast<int>(wide.size()))));
  return wide;
}

HINSTANCE ThisModule() {
  static const char kInThisModule = 0;
  HMODULE module = nullptr;
  GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCWSTR>(&kInThisModule), &module);
  return module;
}

// The panel's window: a shown top-level window of its own, owned by none. Set on the box's
// thread alone.
HWND owner = nullptr;

BOOL CALLBACK LookAt(HWND window, LPARAM /*unused*/) {
  if (!IsWindowVisible(window) || GetAncestor(window, GA_ROOT) != window ||
      GetWindow(window, GW_OWNER) != nullptr) {
    return TRUE;
  }
  owner = window;
  return FALSE;
}

// Looks for the panel's window every 50 ms until it shows or the time runs out. (Neither a hook
// on the panel's thread nor one on the windows shown is called under Wine.)
void AwaitOwner(DWORD panelThread) {
  const DWORD start = GetTickCount();
  EnumThreadWindows(panelThread, &LookAt, 0);
  while (owner == nullptr && GetTickCount() - start < kOwnerWaitMs) {
    Sleep(kLookEveryMs);
    EnumThreadWindows(panelThread, &LookAt, 0);
  }
}

LRESULT CALLBACK BoxProcedure(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) DestroyWindow(box);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(box, message, wParam, lParam);
  }
}

HFONT MessageFont() {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  return CreateFontIndirectW(&metrics.lfMessageFont);
}

// The height of `text` wrapped as the field wraps it, inside its margins, in `font`.
int WrappedHeight(const std::wstring& text, HFONT font) {
  HDC screen = GetDC(nullptr);
  const HGDIOBJ old = SelectObject(screen, font);
  RECT bounds{0, 0, kTextWidth - 2 * kFieldMargin, 0};
  DrawTextW(screen, text.c_str(), static_cast<int>(text.size()), &bounds,
            DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EDITCONTROL);
  SelectObject(screen, old);
  ReleaseDC(nullptr, screen);
  return bounds.bottom - bounds.top;
}

// Beside the panel's window where the screen has room (right, below, left, above), so that it
// covers none of its buttons; else over its bottom right, which holds the log. In the middle of
// the screen without one.
POINT Place(SIZE size) {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromWindow(owner, MONITOR_DEFAULTTOPRIMARY), &monitor);
  const RECT work = monitor.rcWork;
  if (owner == nullptr) {
    return {work.left + (work.right - work.left - size.cx) / 2,
            work.top + (work.bottom - work.top - size.cy) / 2};
  }
  RECT panel;
  GetWindowRect(owner, &panel);
  const POINT candidates[] = {{panel.right, panel.top},
                              {panel.left, panel.bottom},
                              {panel.left - size.cx, panel.top},
                              {panel.left, panel.top - size.cy}};
  for (const POINT& at : candidates) {
    if (at.x >= work.left && at.y >= work.top && at.x + size.cx <= work.right &&
        at.y + size.cy <= work.bottom) {
      return at;
    }
  }
  return {std::max(work.left, work.right - size.cx), std::max(work.top, work.bottom - size.cy)};
}

HWND Child(HWND box, const wchar_t* kind, const wchar_t* text, DWORD style, RECT place, int id,
           HFONT font) {
  HWND child =
      CreateWindowExW(0, kind, text, WS_CHILD | WS_VISIBLE | style, place.left, place.top,
                      place.right - place.left, place.bottom - place.top, box,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ThisModule(), nullptr);
  SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return child;
}

void ShowBox(const std::wstring& text) {
  WNDCLASSEXW boxClass{};
  boxClass.cbSize = sizeof boxClass;
  boxClass.lpfnWndProc = &BoxProcedure;
  boxClass.hInstance = ThisModule();
  boxClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  boxClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
  boxClass.lpszClassName = kClass;
  RegisterClassExW(&boxClass);

  const HFONT font = MessageFont();
  const int icon = GetSystemMetrics(SM_CXICON);
  const int textHeight = std::max(icon, WrappedHeight(text, font));
  const int textLeft = kMargin + icon + kMargin;
  const int buttonsTop = kMargin + textHeight + kMargin;
  RECT frame{0, 0, textLeft + kTextWidth + kMargin, buttonsTop + kButtonHeight + kMargin};
  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
  const DWORD exStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT | (owner ? 0 : WS_EX_TOPMOST);
  AdjustWindowRectEx(&frame, style, FALSE, exStyle);
  const SIZE size{frame.right - frame.left, frame.bottom - frame.top};
  const POINT at = Place(size);
  HWND box = CreateWindowExW(exStyle, kClass, kTitle, style, at.x, at.y, size.cx, size.cy, owner,
                             nullptr, ThisModule(), nullptr);
  if (box == nullptr) return;
  HWND image = Child(box, L"STATIC", nullptr, SS_ICON,
                     {kMargin, kMargin, kMargin + icon, kMargin + icon}, 0, font);
  SendMessageW(image, STM_SETICON,
               reinterpret_cast<WPARAM>(LoadIconW(nullptr, MAKEINTRESOURCEW(32515))),  // warning
               0);
  Child(box, L"EDIT", text.c_str(), ES_MULTILINE | ES_READONLY | WS_TABSTOP,
        {textLeft, kMargin, textLeft + kTextWidth, kMargin + textHeight}, 0, font);
  const int right = textLeft + kTextWidth;
  HWND ok =
      Child(box, L"BUTTON", L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP,
            {right - kButtonWidth, buttonsTop, right, buttonsTop + kButtonHeight}, IDOK, font);
  // Owned, it stays above the panel, which keeps the keyboard.
  ShowWindow(box, owner ? SW_SHOWNOACTIVATE : SW_SHOWNORMAL);
  if (owner == nullptr) SetFocus(ok);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (IsDialogMessageW(box, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  DeleteObject(font);
}

}  // namespace

void ShowRefusal(const std::string& line) {
  if (StandardErrorLeadsSomewhere()) return;
  KeepBankLoaded();  // the box's thread runs in it
  const DWORD panelThread = GetCurrentThreadId();
  const std::wstring text = Wide(line) + L"\r\n\r\n" + kWhatToDo;
  std::thread([panelThread, text] {
    AwaitOwner(panelThread);
    ShowBox(text);
  }).detach();
}

}  // namespace cardsim
