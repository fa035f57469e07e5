#pragma once

// The recorder's box, which it shows on a thread of its own: found by its title, read, and
// closed as its OK button would.

#include <windows.h>

#include <cstddef>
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

// Whether the box's field shows its text from `from` where it can be read: the line of `from`
// in view, no line beyond the field's right edge, and the last line in view unless it scrolls.
// Read from where the field puts each character, which works from another process too.
inline bool ShowsFrom(HWND box, std::size_t from) {
  const HWND field = GetDlgItem(box, recorder::win32::kBoxTextId);
  RECT format{};
  SendMessageW(field, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
  const auto at = [field](std::size_t index) {
    const auto place = static_cast<DWORD>(SendMessageW(field, EM_POSFROMCHAR, index, 0));
    return POINT{static_cast<short>(LOWORD(place)), static_cast<short>(HIWORD(place))};
  };
  const auto lines = static_cast<int>(SendMessageW(field, EM_GETLINECOUNT, 0, 0));
  const auto start = [field](int line) {
    return static_cast<std::size_t>(SendMessageW(field, EM_LINEINDEX, line, 0));
  };
  const LONG lineHeight = lines > 1 ? at(start(1)).y - at(start(0)).y : 0;
  const auto inView = [&](std::size_t index) {
    const LONG top = at(index).y;
    return top >= format.top && top + lineHeight <= format.bottom;
  };
  bool narrow = true;
  for (int line = 0; line < lines; ++line) {
    const auto length =
        static_cast<std::size_t>(SendMessageW(field, EM_LINELENGTH, start(line), 0));
    if (length > 0) narrow = narrow && at(start(line) + length - 1).x < format.right;
  }
  const bool scrolls = (GetWindowLongW(field, GWL_STYLE) & WS_VSCROLL) != 0;
  return narrow && inView(from) && (scrolls || inView(start(lines - 1)));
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
