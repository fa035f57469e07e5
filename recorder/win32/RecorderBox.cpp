#include "recorder/win32/RecorderBox.h"

#include <windows.h>

#include <algorithm>
#include <mutex>
#include <thread>

#include "recorder/win32/Text.h"
#include "threading/Mutex.h"

namespace recorder::win32 {

namespace {

constexpr const wchar_t* kBoxClass = L"IrqPanelRecorderBox";
constexpr UINT kMoreText = WM_APP;
constexpr int kMargin = 12;
constexpr int kGap = 8;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 24;
// How long the box waits for the panel's window to be shown before it shows alone.
constexpr DWORD kOwnerWaitMs = 10000;

// What is to be told, handed from the callers to the box's thread.
struct Told {
  threading::Mutex mutex;
  std::wstring text;         // guarded by mutex: all the box shows, or is to show
  bool problem = false;      // guarded by mutex
  bool pending = false;      // guarded by mutex: text the box's thread has not taken
  HWND box = nullptr;        // guarded by mutex: the open box
  DWORD ownerThread = 0;     // set by the first call, before the box's thread starts
  HANDLE wake = nullptr;     // set with ownerThread: signalled when text is pending
  void (*keep)() = nullptr;  // set before the box's thread starts
};

Told& TheTold() {
  static Told* const told = new Told();  // lives as long as the process and its box
  return *told;
}

HINSTANCE ThisModule() {
  static const char kInThisModule = 0;
  HMODULE module = nullptr;
  GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCWSTR>(&kInThisModule), &module);
  return module;
}

// The panel's window: a shown top-level window of `thread` that is its own, neither a dialog
// nor owned by another.
struct OwnerSearch {
  HWND found = nullptr;
  bool any = false;
};

BOOL CALLBACK LookAt(HWND window, LPARAM search) {
  auto& owner = *reinterpret_cast<OwnerSearch*>(search);
  owner.any = true;
  wchar_t className[64] = {};
  GetClassNameW(window, className, 64);
  if (IsWindowVisible(window) && GetWindow(window, GW_OWNER) == nullptr &&
      std::wstring(className) != L"#32770") {
    owner.found = window;
    return FALSE;
  }
  return TRUE;
}

HWND AwaitOwner(DWORD thread) {
  const ULONGLONG until = GetTickCount64() + kOwnerWaitMs;
  for (;;) {
    OwnerSearch search;
    EnumThreadWindows(thread, &LookAt, reinterpret_cast<LPARAM>(&search));
    // A thread with no window at all is no panel's: nothing to wait for.
    if (search.found != nullptr || !search.any || GetTickCount64() > until) return search.found;
    Sleep(50);
  }
}

HFONT BoxFont() {
  static const HFONT font = [] {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    return CreateFontIndirectW(&metrics.lfMessageFont);
  }();
  return font;
}

// The text's extent in the box's font, unwrapped.
SIZE TextExtent(const std::wstring& text) {
  HDC screen = GetDC(nullptr);
  const HGDIOBJ old = SelectObject(screen, BoxFont());
  RECT bounds{0, 0, 0, 0};
  DrawTextW(screen, text.c_str(), static_cast<int>(text.size()), &bounds,
            DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS);
  SelectObject(screen, old);
  ReleaseDC(nullptr, screen);
  return {bounds.right - bounds.left, bounds.bottom - bounds.top};
}

RECT WorkArea(HWND window) {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &monitor);
  return monitor.rcWork;
}

// Where a box of `size` goes: beside the owner's window (right, below, left, above, the first
// with room), so that it covers none of its buttons; centred on the screen when it has none.
POINT PlaceBeside(HWND owner, SIZE size) {
  const RECT work = WorkArea(owner);
  if (owner == nullptr) {
    return {work.left + (work.right - work.left - size.cx) / 2,
            work.top + (work.bottom - work.top - size.cy) / 2};
  }
  RECT panel;
  GetWindowRect(owner, &panel);
  const LONG top = std::clamp(panel.top, work.top, std::max(work.top, work.bottom - size.cy));
  const LONG left = std::clamp(panel.left, work.left, std::max(work.left, work.right - size.cx));
  const POINT candidates[] = {{panel.right + kGap, top},
                              {left, panel.bottom + kGap},
                              {panel.left - kGap - size.cx, top},
                              {left, panel.top - kGap - size.cy}};
  for (const POINT& at : candidates) {
    if (at.x >= work.left && at.y >= work.top && at.x + size.cx <= work.right &&
        at.y + size.cy <= work.bottom) {
      return at;
    }
  }
  // No room beside it: over its bottom right, which holds the log, as far out as the screen
  // lets it.
  return {std::max(work.left, work.right - size.cx), std::max(work.top, work.bottom - size.cy)};
}

void CopyText(HWND box, const std::wstring& text) {
  if (OpenClipboard(box) == 0) return;
  EmptyClipboard();
  const SIZE_T bytes = (text.size() + 1) * sizeof(wchar_t);
  if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
    std::copy_n(text.c_str(), text.size() + 1, static_cast<wchar_t*>(GlobalLock(memory)));
    GlobalUnlock(memory);
    if (SetClipboardData(CF_UNICODETEXT, memory) == nullptr) GlobalFree(memory);
  }
  CloseClipboard();
}

// Takes what is pending into the open box.
void TakeText(HWND box) {
  Told& told = TheTold();
  std::wstring text;
  bool problem = false;
  {
    const std::lock_guard lock(told.mutex);
    text = told.text;
    problem = told.problem;
    told.pending = false;
  }
  SetDlgItemTextW(box, kBoxTextId, text.c_str());
  const LPCWSTR icon =
      problem ? MAKEINTRESOURCEW(32515) : MAKEINTRESOURCEW(32516);  // IDI_WARNING, IDI_INFORMATION
  SendMessageW(GetDlgItem(box, kBoxTextId - 1), STM_SETICON,
               reinterpret_cast<WPARAM>(LoadIconW(nullptr, icon)), 0);
}

LRESULT CALLBACK BoxProcedure(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
        case IDCANCEL:
          DestroyWindow(box);
          return 0;
        case kBoxKeepId:
          if (TheTold().keep != nullptr) TheTold().keep();
          return 0;
        case kBoxCopyId: {
          const int length = GetWindowTextLengthW(GetDlgItem(box, kBoxTextId));
          std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
          text.resize(
              static_cast<std::size_t>(GetDlgItemTextW(box, kBoxTextId, text.data(), length + 1)));
          CopyText(box, text);
          return 0;
        }
        default:
          break;
      }
      break;
    case kMoreText:
      TakeText(box);
      return 0;
    case WM_CLOSE:
      DestroyWindow(box);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(box, message, wParam, lParam);
}

HWND Child(HWND parent, const wchar_t* kind, const wchar_t* text, DWORD style, RECT place, int id) {
  HWND child =
      CreateWindowExW(0, kind, text, WS_CHILD | WS_VISIBLE | style, place.left, place.top,
                      place.right - place.left, place.bottom - place.top, parent,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ThisModule(), nullptr);
  SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(BoxFont()), FALSE);
  return child;
}

// Makes the box for what is told now, beside `owner`.
HWND MakeBox(HWND owner, const std::wstring& text) {
  const RECT work = WorkArea(owner);
  const int icon = GetSystemMetrics(SM_CXICON);
  const int scrollbar = GetSystemMetrics(SM_CXVSCROLL);
  // The field's own margins, and a line to spare, so that the text fits whole unless the screen
  // is too small for it: then it scrolls.
  const SIZE extent = TextExtent(text + L"\r\nW");
  const int wanted = extent.cx + 2 * scrollbar;
  const int widest = work.right - work.left - 5 * kMargin - icon;
  const int textWidth = std::clamp<int>(wanted, 4 * kButtonWidth + 2 * kGap, widest);
  const int textHeight = std::clamp<int>(extent.cy + scrollbar, icon, (work.bottom - work.top) / 2);
  const DWORD scrolls =
      (wanted > widest ? WS_HSCROLL : 0) | (extent.cy + scrollbar > textHeight ? WS_VSCROLL : 0);
  RECT frame{0, 0, kMargin + icon + kMargin + textWidth + kMargin,
             kMargin + textHeight + kMargin + kButtonHeight + kMargin};
  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
  const DWORD exStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT | (owner ? 0 : WS_EX_TOPMOST);
  AdjustWindowRectEx(&frame, style, FALSE, exStyle);
  const SIZE size{frame.right - frame.left, frame.bottom - frame.top};
  const POINT at = PlaceBeside(owner, size);
  HWND box = CreateWindowExW(exStyle, kBoxClass, kBoxTitle, style, at.x, at.y, size.cx, size.cy,
                             owner, nullptr, ThisModule(), nullptr);
  if (box == nullptr) return nullptr;

  const int textLeft = kMargin + icon + kMargin;
  Child(box, L"STATIC", nullptr, SS_ICON, {kMargin, kMargin, kMargin + icon, kMargin + icon},
        kBoxTextId - 1);
  Child(box, L"EDIT", L"",
        ES_MULTILINE | ES_READONLY | ES_AUTOHSCROLL | ES_AUTOVSCROLL | scrolls | WS_TABSTOP,
        {textLeft, kMargin, textLeft + textWidth, kMargin + textHeight}, kBoxTextId);
  const int buttonsTop = kMargin + textHeight + kMargin;
  const int right = textLeft + textWidth;
  if (TheTold().keep != nullptr) {
    Child(box, L"BUTTON", L"&Keep the last minutes", BS_PUSHBUTTON | WS_TABSTOP,
          {right - 4 * kButtonWidth - 2 * kGap, buttonsTop, right - 2 * kButtonWidth - 2 * kGap,
           buttonsTop + kButtonHeight},
          kBoxKeepId);
  }
  Child(box, L"BUTTON", L"&Copy", BS_PUSHBUTTON | WS_TABSTOP,
        {right - 2 * kButtonWidth - kGap, buttonsTop, right - kButtonWidth - kGap,
         buttonsTop + kButtonHeight},
        kBoxCopyId);
  HWND ok = Child(box, L"BUTTON", L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP,
                  {right - kButtonWidth, buttonsTop, right, buttonsTop + kButtonHeight}, IDOK);
  TakeText(box);
  // Owned, it stays above the panel; shown without taking the keyboard from it.
  ShowWindow(box, owner ? SW_SHOWNOACTIVATE : SW_SHOWNORMAL);
  if (!owner) SetFocus(ok);
  return box;
}

void RunBoxes() {
  Told& told = TheTold();
  WNDCLASSEXW boxClass{};
  boxClass.cbSize = sizeof boxClass;
  boxClass.lpfnWndProc = &BoxProcedure;
  boxClass.hInstance = ThisModule();
  boxClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  boxClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
  boxClass.lpszClassName = kBoxClass;
  RegisterClassExW(&boxClass);
  const HWND owner = AwaitOwner(told.ownerThread);
  for (;;) {
    WaitForSingleObject(told.wake, INFINITE);
    std::wstring text;
    {
      const std::lock_guard lock(told.mutex);
      text = told.text;
    }
    const HWND box = MakeBox(IsWindow(owner) ? owner : nullptr, text);
    {
      const std::lock_guard lock(told.mutex);
      told.box = box;
      if (told.pending && box != nullptr) PostMessageW(box, kMoreText, 0, 0);
    }
    MSG message;
    while (box != nullptr && GetMessageW(&message, nullptr, 0, 0) > 0) {
      if (IsDialogMessageW(box, &message)) continue;
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    // Closed: the next box starts with what comes next (with this one's, if it came too late to
    // be shown in it).
    const std::lock_guard lock(told.mutex);
    told.box = nullptr;
    if (told.pending) {
      SetEvent(told.wake);
    } else {
      told.text.clear();
      told.problem = false;
    }
  }
}

}  // namespace

void OnKeepInBox(void (*keep)()) { TheTold().keep = keep; }

void TellInBox(const std::string& text, bool problem) {
  Told& told = TheTold();
  const std::lock_guard lock(told.mutex);
  if (told.wake == nullptr) {
    told.ownerThread = GetCurrentThreadId();
    told.wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    std::thread(&RunBoxes).detach();
  }
  if (!told.text.empty()) told.text += L"\r\n\r\n";
  told.text += Wide(text);
  told.problem = told.problem || problem;
  told.pending = true;
  if (told.box != nullptr) {
    PostMessageW(told.box, kMoreText, 0, 0);
  } else {
    SetEvent(told.wake);
  }
}

}  // namespace recorder::win32
