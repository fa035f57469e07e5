// The recorder's box laid out beside a panel that leaves it no room, as on a small screen: a
// panel nearly as large as the screen, with a narrow log. The box then grows with its text up to
// the screen's height, over the panel, and only beyond that scrolls.

#include <windows.h>
// After windows.h, which it needs.
#include <gtest/gtest.h>

#include <string>

#include "recorder/win32/BoxLayout.h"

namespace {

using recorder::win32::BoxLayout;
using recorder::win32::kBoxButtons;

RECT WorkArea() {
  RECT work;
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  return work;
}

HWND Window(DWORD style, HWND parent, RECT place) {
  return CreateWindowExW(0, L"EDIT", L"", style, place.left, place.top, place.right - place.left,
                         place.bottom - place.top, parent, nullptr, GetModuleHandleW(nullptr),
                         nullptr);
}

// `lines` lines of text, each shorter than the screen is wide.
std::wstring Text(int lines) {
  std::wstring text;
  for (int line = 0; line < lines; ++line) {
    text += (line > 0 ? L"\r\n" : L"") + std::wstring(L"line ") + std::to_wstring(line) +
            L" of what the recorder has to say";
  }
  return text;
}

class BoxLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const RECT work = WorkArea();
    // Less than a box's height or width beside it anywhere, and a log too narrow for the box.
    panel_ = Window(WS_POPUP | WS_VISIBLE, nullptr,
                    {work.left + 40, work.top + 40, work.right - 40, work.bottom - 40});
    Window(WS_CHILD | WS_VISIBLE | ES_MULTILINE, panel_,
           {work.right - work.left - 80 - 160, 10, work.right - work.left - 90, 300});
    font_ = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICW metrics{};
    HDC screen = GetDC(nullptr);
    const HGDIOBJ old = SelectObject(screen, font_);
    GetTextMetricsW(screen, &metrics);
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    lineHeight_ = metrics.tmHeight;
  }
  void TearDown() override { DestroyWindow(panel_); }

  BoxLayout LayOut(const std::wstring& text) {
    const HWND probe =
        Window(WS_POPUP | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, nullptr, {0, 0, 0, 0});
    SendMessageW(probe, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    SendMessageW(probe, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN,
                 MAKELPARAM(recorder::win32::kBoxTextMargin, recorder::win32::kBoxTextMargin));
    SetWindowTextW(probe, text.c_str());
    const BoxLayout layout = recorder::win32::LayOutBox(panel_, text, font_, probe, kBoxButtons);
    DestroyWindow(probe);
    return layout;
  }

  HWND panel_ = nullptr;
  HFONT font_ = nullptr;
  int lineHeight_ = 0;
};

TEST_F(BoxLayoutTest, WithNoRoomBesideThePanelItGrowsWithItsTextUpToTheScreen) {
  const RECT work = WorkArea();
  const BoxLayout some = LayOut(Text(20));
  EXPECT_FALSE(some.textScrolls);
  EXPECT_GE(some.text.bottom - some.text.top, 20 * lineHeight_);

  const BoxLayout more = LayOut(Text(200));
  EXPECT_TRUE(more.textScrolls);
  EXPECT_GE(more.frame.bottom - more.frame.top, (work.bottom - work.top) * 9 / 10);
  for (const BoxLayout& layout : {some, more}) {
    EXPECT_GE(layout.frame.left, work.left);
    EXPECT_GE(layout.frame.top, work.top);
    EXPECT_LE(layout.frame.right, work.right);
    EXPECT_LE(layout.frame.bottom, work.bottom);
  }
}

}  // namespace
