#pragma once

// The recorder's box, which it shows on a thread of its own: found by its title, read, and
// closed as its OK button would.

#include <windows.h>

#include <optional>
#include <string>

#include "recorder/win32/RecorderBox.h"

// The next box of this process (or of any, with `anyProcess`), once it shows; null when none
// came within a generous time.
inline HWND AwaitRecorderBox(DWORD processId = GetCurrentProcessId()) {
  for (int attempt = 0; attempt < 3000; ++attempt) {
    HWND box = nullptr;
    while ((box = FindWindowExW(nullptr, box, nullptr, recorder::win32::kBoxTitle)) != nullptr) {
      DWORD owner = 0;
      GetWindowThreadProcessId(box, &owner);
      if (owner == processId && IsWindowVisible(box)) return box;
    }
    Sleep(10);
  }
  return nullptr;
}

// Under Wine, a process that ends while another of its threads is setting up the display is
// killed at its exit (its recording already written). The recorder's box thread does that as its
// box first shows, so a program that may end at once waits for the box before it ends, as
// anyone at the panel sees it before closing it.
inline bool RecorderBoxShownBeforeTheExit() { return AwaitRecorderBox() != nullptr; }

inline std::wstring BoxText(HWND box) {
  wchar_t text[4096] = {};
  GetDlgItemTextW(box, recorder::win32::kBoxTextId, text, 4096);
  return text;
}

// The text of the next box, closed; none when no box came within a generous time.
inline std::optional<std::wstring> CloseRecorderBox() {
  const HWND box = AwaitRecorderBox();
  if (box == nullptr) return std::nullopt;
  const std::wstring text = BoxText(box);
  SendMessageW(box, WM_COMMAND, IDOK, 0);
  // Until it is gone, so that the next look finds the next box.
  for (int gone = 0; gone < 3000 && IsWindow(box); ++gone) Sleep(10);
  return text;
}

// The system's own words for an error, as the recorder's box quotes them.
inline std::wstring SystemWordsFor(DWORD error) {
  wchar_t text[512] = {};
  DWORD length = FormatMessageW(
      FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_MAX_WIDTH_MASK,
      nullptr, error, 0, text, 512, nullptr);
  while (length > 0 &&
         (text[length - 1] == L' ' || text[length - 1] == L'\r' || text[length - 1] == L'\n')) {
    --length;
  }
  return std::wstring(text, length);
}
