// The card list's dropped-down part is wide enough for its longest entry, so the base address
// that tells two cards apart stays in view, but never wider than the screen's work area; the
// closed list keeps its place. A card's name shows as its scenario writes it.

#include <string>

#include "sim/CardSimControl.h"
#include "tests/window/panel/PanelWindow.h"

namespace {

using CardListTest = PanelWindowTest;

// The width of `text` in the window's font.
LONG TextWidth(HWND window, const std::string& text) {
  HDC dc = GetDC(window);
  const HGDIOBJ previous =
      SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)));
  SIZE size{};
  GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, previous);
  ReleaseDC(window, dc);
  return size.cx;
}

RECT WorkArea() {
  RECT area{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  return area;
}

std::string Bank(const std::string& longName) {
  return "[[card]]\ndevice_id = 0x1234\nbase = 0x280\nname = \"Short\"\n"
         "[[card]]\ndevice_id = 0x1234\nbase = 0x2A0\nname = \"" +
         longName + "\"\n";
}

// Where the dropped-down list stands, outside and inside its frame, while it is open.
struct Dropped {
  RECT outer{};
  LONG innerWidth = 0;
};

Dropped Drop(HWND list) {
  SendMessageW(list, CB_SHOWDROPDOWN, TRUE, 0);
  COMBOBOXINFO info{};
  info.cbSize = sizeof info;
  GetComboBoxInfo(list, &info);
  Dropped dropped;
  GetWindowRect(info.hwndList, &dropped.outer);
  RECT inner{};
  GetClientRect(info.hwndList, &inner);
  dropped.innerWidth = inner.right;
  SendMessageW(list, CB_SHOWDROPDOWN, FALSE, 0);
  return dropped;
}

LONG Width(const RECT& rect) { return rect.right - rect.left; }

TEST_F(CardListTest, TheDroppedListFitsTheLongestEntryWithinTheWorkArea) {
  enum class Wide { AsTheClosedList, AsTheEntry, AsTheWorkArea };
  struct Case {
    const char* name;
    std::string longName;
    Wide wide;
  };
  // 255 narrow letters fit on the screen but not in the closed list (in MS Sans Serif, whose
  // 'i' is too narrow for that), 255 wide ones do not; short names again after them
  // leave the list as narrow as it began.
  const Case cases[] = {
      {"short", "Generic", Wide::AsTheClosedList},
      {"narrow", std::string(255, 'r'), Wide::AsTheEntry},
      {"wide", std::string(255, 'W'), Wide::AsTheWorkArea},
      {"short again", "Generic", Wide::AsTheClosedList},
  };
  HWND list = Window(form->CardCombo);
  const RECT closed = PlaceOf(list);
  const RECT area = WorkArea();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Discovery again, over another bank.
    ASSERT_EQ(cardsim::LoadScenarioText(Bank(c.longName)), "");
    form->FormCreate();
    const std::string entry = form->CardCombo.Item(1);
    ASSERT_EQ(entry, c.longName + "[2A0]");

    const Dropped dropped = Drop(list);
    EXPECT_GE(dropped.outer.left, area.left);
    EXPECT_LE(dropped.outer.right, area.right);
    switch (c.wide) {
      case Wide::AsTheClosedList:
        EXPECT_EQ(Width(dropped.outer), Width(closed));
        break;
      case Wide::AsTheEntry:
        EXPECT_GT(Width(dropped.outer), Width(closed));
        // The whole text, and a pixel each side of it.
        EXPECT_GE(dropped.innerWidth, TextWidth(list, entry) + 2);
        break;
      case Wide::AsTheWorkArea:
        EXPECT_GT(TextWidth(list, entry), Width(area));
        EXPECT_EQ(Width(dropped.outer), Width(area));
        break;
    }

    const RECT place = PlaceOf(list);
    EXPECT_EQ(place.left, closed.left);
    EXPECT_EQ(place.top, closed.top);
    EXPECT_EQ(place.right, closed.right);
    EXPECT_EQ(place.bottom, closed.bottom);
  }
}

// Entry `index` of the list, as the window holds it.
std::wstring EntryOf(HWND list, int index) {
  std::wstring entry(static_cast<std::size_t>(SendMessageW(list, CB_GETLBTEXTLEN, index, 0)),
                     L'\0');
  SendMessageW(list, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(entry.data()));
  return entry;
}

// What the system's own conversion to the ANSI code page and back makes of `text`.
std::wstring ThroughTheCodePage(const std::wstring& text) {
  std::string ansi(text.size() * 2, '\0');
  ansi.resize(static_cast<std::size_t>(
      WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), ansi.data(),
                          static_cast<int>(ansi.size()), nullptr, nullptr)));
  std::wstring back(ansi.size(), L'\0');
  back.resize(static_cast<std::size_t>(
      MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), back.data(),
                          static_cast<int>(back.size()))));
  return back;
}

TEST_F(CardListTest, ANameShowsAsItsScenarioWritesItWhereverTheCodePageHoldsIt) {
  struct Case {
    const char* written;  // a TOML string's text: UTF-8, or escapes for what ASCII lacks
    std::wstring shown;
  };
  const Case cases[] = {
      {"Caf\\u00E9", L"Caf\u00E9[2A0]"},
      // Or as UTF-8, as a TOML file is.
      {"Caf\xC3\xA9", L"Caf\u00E9[2A0]"},
      {"\\u00C4rger \\u00FCber Stra\\u00DFen", L"\u00C4rger \u00FCber Stra\u00DFen[2A0]"},
      // One the code page may not hold becomes what the system makes of it.
      {"Card \\u4E2D", ThroughTheCodePage(L"Card \u4E2D") + L"[2A0]"},
  };
  HWND list = Window(form->CardCombo);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    ASSERT_EQ(cardsim::LoadScenarioText(Bank(c.written)), "");
    form->FormCreate();
    EXPECT_EQ(EntryOf(list, 1), c.shown);
  }
}

}  // namespace
