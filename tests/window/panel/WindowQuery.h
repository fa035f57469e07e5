#pragma once

// Looking at real windows as any other program would: class, parent, place, text, style.

#include <windows.h>

#include <string>
#include <vector>

// The class name, as GetClassName reports it.
std::string ClassOf(HWND window);
// The window's text, read with WM_GETTEXT in the ANSI code page.
std::string TextOf(HWND window);
// Outer bounds within the parent's client area (the screen for a top-level window).
RECT PlaceOf(HWND window);
DWORD StyleOf(HWND window);
// The direct children, in z-order (the dialog manager's tab order).
std::vector<HWND> ChildrenOf(HWND window);
// The top-level windows of a process, shown or not.
std::vector<HWND> TopWindowsOf(DWORD processId);
// The first descendant with this class (case-insensitive) and text, or null.
HWND FindDescendant(HWND window, const char* className, const std::string& text);

// A user's click at the middle of the window, through the system's input queue; false unless
// the window is what lies there.
bool SendClick(HWND window);

// Until `holds` or a generous time, looking every 20 ms; whether it came to hold.
template <typename Condition>
bool Eventually(Condition holds) {
  constexpr DWORD kGenerousMs = 30000;
  const DWORD start = GetTickCount();
  while (!holds()) {
    if (GetTickCount() - start > kGenerousMs) return false;
    Sleep(20);
  }
  return true;
}
