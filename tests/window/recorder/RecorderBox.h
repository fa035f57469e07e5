#pragma once

// The recorder's message box, which it shows on a thread of its own: found by its title, read
// and closed as its OK button would.

#include <windows.h>

#include <optional>
#include <string>

// The text of the next box, closed; none when no box came within a generous time.
inline std::optional<std::wstring> CloseRecorderBox() {
  for (int attempt = 0; attempt < 3000; ++attempt) {
    if (const HWND box = FindWindowW(nullptr, L"IrqPanel recorder")) {
      wchar_t text[1024] = {};
      GetDlgItemTextW(box, 0xFFFF, text, 1024);  // a message box's text control
      SendMessageW(box, WM_COMMAND, IDOK, 0);
      // Until it is gone, so that the next look finds the next box.
      for (int gone = 0; gone < 3000 && IsWindow(box); ++gone) Sleep(10);
      return std::wstring(text);
    }
    Sleep(10);
  }
  return std::nullopt;
}
