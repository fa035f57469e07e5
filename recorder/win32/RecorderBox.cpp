#include "recorder/win32/RecorderBox.h"

#include <windows.h>

#include <algorithm>
#include <iterator>
#include <mutex>
#include <span>
#include <thread>

#include "recorder/win32/BoxLayout.h"
#include "recorder/win32/Text.h"
#include "threading/Mutex.h"

namespace recorder::win32 {

namespace {

constexpr const wchar_t* kBoxClass = L"IrqPanelRecorderBox";
constexpr UINT kMoreText = WM_APP;
constexpr int kIconId = kBoxTextId - 1;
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
  const DWORD start = GetTickCount();  // a difference of two is right across the wrap
  for (;;) {
    OwnerSearch search;
    EnumThreadWindows(thread, &LookAt, reinterpret_cast<LPARAM>(&search));
    // A thread with no window at all is no panel's: nothing to wait for.
    if (search.found != nullptr || !search.any || GetTickCount() - start > kOwnerWaitMs)
      return search.found;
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

HWND Child(HWND parent, const wchar_t* kind, const wchar_t* text, DWORD style, RECT place, int id) {
  HWND child =
      CreateWindowExW(0, kind, text, WS_CHILD | WS_VISIBLE | style, place.left, place.top,
                      place.right - place.left, place.bottom - place.top, parent,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ThisModule(), nullptr);
  SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(BoxFont()), FALSE);
  return child;
}

// The box's buttons: "Keep the last minutes" only where there is a ring to keep parts of.
std::span<const BoxButton> BoxButtons() {
  const std::span<const BoxButton> all(kBoxButtons);
  return TheTold().keep != nullptr ? all : all.subspan(1);
}

// The box's text field, `text` in it.
HWND Field(HWND box, const std::wstring& text, DWORD style, RECT place, int id) {
  // Long lines wrap at the field's width, a path where it reaches it: it is copied whole.
  HWND field =
      Child(box, L"EDIT", L"", ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | style, place, id);
  SendMessageW(field, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN,
               MAKELPARAM(kBoxTextMargin, kBoxTextMargin));
  SetWindowTextW(field, text.c_str());
  return field;
}

// Sizes and places the box for `text` and makes its controls anew for that size (the field's
// scroll bar comes with its style). Where the field scrolls, it shows the text from `from` on.
void Arrange(HWND box, const std::wstring& text, bool problem, std::size_t from) {
  const bool active = GetActiveWindow() == box;
  while (HWND child = GetWindow(box, GW_CHILD)) DestroyWindow(child);
  const HWND probe = Field(box, text, 0, {0, 0, 0, 0}, 0);
  ShowWindow(probe, SW_HIDE);
  const std::span<const BoxButton> buttons = BoxButtons();
  const BoxLayout layout = LayOutBox(GetWindow(box, GW_OWNER), text, BoxFont(), probe, buttons);
  DestroyWindow(probe);
  SetWindowPos(box, nullptr, layout.frame.left, layout.frame.top,
               layout.frame.right - layout.frame.left, layout.frame.bottom - layout.frame.top,
               SWP_NOZORDER | SWP_NOACTIVATE);

  HWND icon = Child(box, L"STATIC", nullptr, SS_ICON, layout.icon, kIconId);
  const LPCWSTR iconName =
      problem ? MAKEINTRESOURCEW(32515) : MAKEINTRESOURCEW(32516);  // IDI_WARNING, IDI_INFORMATION
  SendMessageW(icon, STM_SETICON, reinterpret_cast<WPARAM>(LoadIconW(nullptr, iconName)), 0);
  HWND field =
      Field(box, text, WS_TABSTOP | (layout.textScrolls ? WS_VSCROLL : 0), layout.text, kBoxTextId);
  if (layout.textScrolls && from > 0) {
    const LRESULT line = SendMessageW(field, EM_LINEFROMCHAR, from, 0);
    SendMessageW(field, EM_LINESCROLL, 0, line);
  }
  HWND defaultButton = nullptr;
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    const bool last = i + 1 == buttons.size();
    defaultButton = Child(box, L"BUTTON", buttons[i].label,
                          (last ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | WS_TABSTOP, layout.buttons[i],
                          buttons[i].id);
  }
  if (active) SetFocus(defaultButton);
}

// Takes what is pending into the open box, the text added since it last took some in view.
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
  const auto shown = static_cast<std::size_t>(GetWindowTextLengthW(GetDlgItem(box, kBoxTextId)));
  const std::size_t added = shown == 0 ? 0 : text.find_first_not_of(L"\r\n", shown);
  Arrange(box, text, problem, added == std::wstring::npos ? 0 : added);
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

// Makes the box for what is told now, owned by `owner`.
HWND MakeBox(HWND owner) {
  HWND box = CreateWindowExW(BoxExStyle(owner), kBoxClass, kBoxTitle, kBoxStyle, 0, 0, 0, 0, owner,
                             nullptr, ThisModule(), nullptr);
  if (box == nullptr) return nullptr;
  TakeText(box);
  // Owned, it stays above the panel; shown without taking the keyboard from it.
  ShowWindow(box, owner ? SW_SHOWNOACTIVATE : SW_SHOWNORMAL);
  if (!owner) SetFocus(GetDlgItem(box, kBoxButtons[std::size(kBoxButtons) - 1].id));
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
    const HWND box = MakeBox(IsWindow(owner) ? owner : nullptr);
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
