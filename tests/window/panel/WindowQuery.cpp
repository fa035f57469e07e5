/*
 * Reads other windows through plain Win32 calls and clicks them with real mouse input, keeping no
 * state between calls. The listing functions share one enumeration callback, which appends each
 * handle to a vector whose address travels in the LPARAM. The descendant search builds on the
 * class and text readers and takes the first match in enumeration order.
 */
#include "tests/window/panel/WindowQuery.h"

namespace {

BOOL CALLBACK Collect(HWND window, LPARAM list) {
  reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
  return TRUE;
}

}  // namespace

std::string ClassOf(HWND window) {
  char name[256] = {};
  GetClassNameA(window, name, sizeof name);
  return name;
}

std::string TextOf(HWND window) {
  const auto length = static_cast<std::size_t>(SendMessageA(window, WM_GETTEXTLENGTH, 0, 0));
  // One more than the reported length, because WM_GETTEXT counts the terminating null in the
  // buffer size; the resize below then drops it.
  std::string text(length + 1, '\0');
  const auto copied = static_cast<std::size_t>(
      SendMessageA(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data())));
  text.resize(copied);
  return text;
}

RECT PlaceOf(HWND window) {
  RECT bounds{};
  GetWindowRect(window, &bounds);
  // GA_PARENT gives the desktop for a top-level window, whose bounds stay in screen coordinates;
  // GetParent could give its owner instead.
  if (HWND parent = GetAncestor(window, GA_PARENT); parent != GetDesktopWindow()) {
    MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&bounds), 2);
  }
  return bounds;
}

DWORD StyleOf(HWND window) { return static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)); }

std::vector<HWND> ChildrenOf(HWND window) {
  std::vector<HWND> children;
  for (HWND child = GetWindow(window, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    children.push_back(child);
  }
  return children;
}

std::vector<HWND> TopWindowsOf(DWORD processId) {
  std::vector<HWND> all;
  EnumWindows(&Collect, reinterpret_cast<LPARAM>(&all));
  std::vector<HWND> mine;
  for (HWND window : all) {
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == processId) mine.push_back(window);
  }
  return mine;
}

HWND FindDescendant(HWND window, const char* className, const std::string& text) {
  std::vector<HWND> all;
  EnumChildWindows(window, &Collect, reinterpret_cast<LPARAM>(&all));
  for (HWND child : all) {
    if (_stricmp(ClassOf(child).c_str(), className) == 0 && TextOf(child) == text) return child;
  }
  return nullptr;
}

namespace {

INPUT Mouse(DWORD flags) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = flags;
  return input;
}

}  // namespace

bool SendClick(HWND window) {
  RECT bounds{};
  GetWindowRect(window, &bounds);
  const POINT middle{(bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2};
  if (WindowFromPoint(middle) != window) return false;
  INPUT inputs[] = {Mouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE), Mouse(MOUSEEVENTF_LEFTDOWN),
                    Mouse(MOUSEEVENTF_LEFTUP)};
  // Absolute positions run from 0 to 65535 across the screen.
  const int width = GetSystemMetrics(SM_CXSCREEN);
  const int height = GetSystemMetrics(SM_CYSCREEN);
  // Rounded up, so that scaling back lands on the same pixel: at width 1920, x 100 gives 3414,
  // which maps back to 100, where 3413 would map to 99.
  inputs[0].mi.dx = (middle.x * 65536 + width - 1) / width;
  inputs[0].mi.dy = (middle.y * 65536 + height - 1) / height;
  return SendInput(3, inputs, sizeof(INPUT)) == 3;
}
