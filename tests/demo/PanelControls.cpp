// panel_controls DESKTOP: what the running panel's window on that desktop (the demo's "IrqPanel")
// shows, for a test outside Wine to read. One line a control of the "TALWDM Sample" window:
//   CLASS<TAB>shown|hidden<TAB>LEFT,TOP,RIGHT,BOTTOM (on the screen)<TAB>TEXT
// with the text's line breaks written as \n. Exit code 1 when no such window is open, 2 without
// a desktop named.

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/window/panel/WindowQuery.h"

namespace {

BOOL CALLBACK Collect(HWND window, LPARAM list) {
  reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
  return TRUE;
}

std::string OneLine(const std::string& text) {
  std::string line;
  for (const char c : text) {
    if (c == '\n') {
      line += "\\n";
    } else if (c != '\r') {
      line += c;
    }
  }
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  // Windows are found only on this thread's desktop.
  HDESK desktop = OpenDesktopA(argv[1], 0, FALSE, GENERIC_ALL);
  if (desktop == nullptr || !SetThreadDesktop(desktop)) return 1;
  HWND panel = FindWindowA(nullptr, "TALWDM Sample");
  if (panel == nullptr) return 1;
  std::vector<HWND> controls;
  EnumChildWindows(panel, &Collect, reinterpret_cast<LPARAM>(&controls));
  for (HWND control : controls) {
    RECT place{};
    GetWindowRect(control, &place);
    std::printf("%s\t%s\t%ld,%ld,%ld,%ld\t%s\n", ClassOf(control).c_str(),
                IsWindowVisible(control) != 0 ? "shown" : "hidden", place.left, place.top,
                place.right, place.bottom, OneLine(TextOf(control)).c_str());
  }
  return 0;
}
