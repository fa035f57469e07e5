#pragma once

// Where the recorder's box goes and how large it is, for its text. Beside the panel's window
// (right, below, left, above) or, where none of those has room, over the panel's log: never over
// another of its controls. As wide as its longest line up to the width of that room, as tall as
// its text wrapped at that width up to the room's height (the screen's, beside the panel), and
// beyond that its text scrolls. Where not even the log has room for it (a small screen), at the
// screen's bottom right over the panel, sized as in the whole screen: read, rather than one line
// of it. Centred on the screen when there is no panel.
//
// The box is an icon with the text to its right, and below them a row of buttons at the right;
// a button more is one more entry of kBoxButtons.

#include <windows.h>

#include <span>
#include <string>
#include <vector>

#include "recorder/win32/RecorderBox.h"

namespace recorder::win32 {

struct BoxButton {
  int id;
  const wchar_t* label;
};

// Left to right; the last is the default one. The first shows only while a ring runs.
inline constexpr BoxButton kBoxButtons[] = {
    {kBoxKeepId, L"&Keep the last minutes"}, {kBoxCopyId, L"&Copy"}, {IDOK, L"OK"}};

// The box's own window's styles.
inline constexpr DWORD kBoxStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;
DWORD BoxExStyle(HWND owner);

// Its text field's margins, on each side, which the layout counts with.
inline constexpr int kBoxTextMargin = 2;

struct BoxLayout {
  RECT frame;  // the box's window, on the screen
  RECT icon;   // the rest in the box's client area
  RECT text;
  bool textScrolls = false;   // taller than the room: a vertical scroll bar
  std::vector<RECT> buttons;  // as the buttons laid out
};

// `probe`: a hidden field of the box's kind, without a scroll bar, that holds `text` in `font`;
// it is resized to measure how the text wraps. `buttons`: those of kBoxButtons the box shows.
BoxLayout LayOutBox(HWND owner, const std::wstring& text, HFONT font, HWND probe,
                    std::span<const BoxButton> buttons);

}  // namespace recorder::win32
