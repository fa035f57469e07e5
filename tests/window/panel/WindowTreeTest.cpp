// Every control is a real window of a standard class, in its parent, at its place, with its
// text, in tab order; the window itself is centred at its size with one font throughout.

#include <vector>

#include "tests/window/panel/PanelWindow.h"

namespace {

using Field = const ui::Control& (*)(const TMainForm&);

// A control of the form, and its name for the messages.
#define FIELD(name) [](const TMainForm& f) -> const ui::Control& { return f.name; }
// Fills two neighbouring members of a row, the name and the getter, so they cannot drift apart;
// FIELD alone serves for the parent.
#define CONTROL(name) #name, FIELD(name)

// One row of the table. Getters stand in for control pointers because the table is static while
// each test has its own form. A style bit outside the mask is not checked, so a mask of 0 with a
// style of 0 checks none.
struct Expected {
  const char* name;
  Field control;
  Field parent;  // null: the window itself
  const char* className;
  RECT place;
  const char* text;  // null: the log, checked on its own
  DWORD styleMask;   // the style bits that must be exactly `style`
  DWORD style;
};

// Turns a size into the right and bottom edges that PlaceOf reports: At(188, 0, 169, 337) is {188,
// 0, 357, 337}.
RECT At(LONG left, LONG top, LONG width, LONG height) {
  return {left, top, left + width, top + height};
}

// BS_PUSHBUTTON is 0, so only masking the whole type field can tell a push button from another
// kind, such as a default push button.
constexpr DWORD kPush = BS_TYPEMASK | WS_TABSTOP;
// The log's row expects only ES_MULTILINE and WS_VSCROLL of these, so a read-only style, a
// horizontal scroll bar or automatic horizontal scrolling fails the check.
constexpr DWORD kEditStyles = ES_MULTILINE | ES_AUTOHSCROLL | ES_READONLY | WS_VSCROLL | WS_HSCROLL;
// CBS_DROPDOWNLIST is 3, the bits of CBS_SIMPLE and CBS_DROPDOWN together, so either of those
// alone fails. The sort and owner-draw bits must be clear.
constexpr DWORD kComboStyles =
    CBS_DROPDOWNLIST | CBS_SORT | CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE;

// Built on the first call and shared by the tests that walk every control. The order of the rows
// carries no meaning, as the tab order has its own test. Of the three radio buttons only
// SoftRestartRadio is expected to have WS_GROUP and WS_TABSTOP: it comes first of them in the tab
// order and opens their group.
const std::vector<Expected>& Table() {
  static const std::vector<Expected> table = {
      {CONTROL(LogMemo), nullptr, "Edit", At(369, 40, 231, 345), nullptr, kEditStyles,
       ES_MULTILINE | WS_VSCROLL},
      {CONTROL(Panel2), nullptr, "UiPanel", At(0, 0, 600, 40), "Panel2", 0, 0},
      {CONTROL(CardCombo), FIELD(Panel2), "ComboBox", At(8, 8, 584, 21), "Generic[280]",
       kComboStyles, CBS_DROPDOWNLIST},
      {CONTROL(ControlPanel), nullptr, "UiPanel", At(0, 40, 369, 345), "", 0, 0},
      {CONTROL(WDGGroup), FIELD(ControlPanel), "Button", At(188, 0, 169, 337), "Watchdog",
       BS_TYPEMASK, BS_GROUPBOX},
      {CONTROL(COSGroup), FIELD(ControlPanel), "Button", At(8, 128, 169, 65), "Change-Of-State",
       BS_TYPEMASK, BS_GROUPBOX},
      {CONTROL(GenGroup), FIELD(ControlPanel), "Button", At(8, 0, 169, 105), "Generic", BS_TYPEMASK,
       BS_GROUPBOX},
      {CONTROL(GenIRQButton), FIELD(GenGroup), "Button", At(8, 16, 153, 25), "Detect Generic IRQs",
       kPush, BS_PUSHBUTTON | WS_TABSTOP},
      {CONTROL(GenIRQLabel), FIELD(GenGroup), "Static", At(8, 40, 153, 17), "", SS_TYPEMASK,
       SS_OWNERDRAW},
      {CONTROL(AbortButton), FIELD(GenGroup), "Button", At(8, 72, 153, 25), "Abort IRQ Detect",
       kPush, BS_PUSHBUTTON | WS_TABSTOP},
      {CONTROL(COSIRQButton), FIELD(COSGroup), "Button", At(8, 16, 153, 25), "Detect COS IRQs",
       kPush, BS_PUSHBUTTON | WS_TABSTOP},
      {CONTROL(COSDataLabel), FIELD(COSGroup), "Static", At(8, 40, 153, 17), "", SS_TYPEMASK,
       SS_OWNERDRAW},
      {CONTROL(WDGIRQButton), FIELD(WDGGroup), "Button", At(8, 16, 153, 24), "Handle Watchdog IRQ",
       kPush, BS_PUSHBUTTON | WS_TABSTOP},
      {CONTROL(MostlySoftRestartRadio), FIELD(WDGGroup), "Button", At(8, 40, 153, 16),
       "\"Mostly Soft\" Restart", BS_TYPEMASK | WS_GROUP | WS_TABSTOP, BS_AUTORADIOBUTTON},
      {CONTROL(SoftRestartRadio), FIELD(WDGGroup), "Button", At(8, 56, 153, 16), "\"Soft\" Restart",
       BS_TYPEMASK | WS_GROUP | WS_TABSTOP, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP},
      {CONTROL(NoRestartRadio), FIELD(WDGGroup), "Button", At(8, 72, 153, 16), "Do Not Restart",
       BS_TYPEMASK | WS_GROUP | WS_TABSTOP, BS_AUTORADIOBUTTON},
      {CONTROL(DisableWDGCheck), FIELD(WDGGroup), "Button", At(8, 88, 153, 16),
       "Disable Watchdog Timer", BS_TYPEMASK | WS_TABSTOP, BS_AUTOCHECKBOX | WS_TABSTOP},
      {CONTROL(GoWDGButton), FIELD(WDGGroup), "Button", At(8, 120, 153, 25), "Test Watchdog Timing",
       kPush, BS_PUSHBUTTON | WS_TABSTOP},
      {CONTROL(CancelWDGButton), FIELD(WDGGroup), "Button", At(8, 152, 153, 25),
       "Cancel Watchdog Timing", kPush, BS_PUSHBUTTON | WS_TABSTOP},
      {CONTROL(TempButton), FIELD(WDGGroup), "Button", At(8, 192, 153, 25), "Read Temp", kPush,
       BS_PUSHBUTTON | WS_TABSTOP},
      {CONTROL(TempLabel), FIELD(WDGGroup), "Static", At(8, 216, 153, 17), "", SS_TYPEMASK,
       SS_OWNERDRAW},
      {CONTROL(StatusButton), FIELD(WDGGroup), "Button", At(8, 248, 153, 25), "Read Status", kPush,
       BS_PUSHBUTTON | WS_TABSTOP},
      {CONTROL(StatusLabel), FIELD(WDGGroup), "Static", At(8, 272, 153, 17), "", SS_TYPEMASK,
       SS_OWNERDRAW},
      {CONTROL(RebootButton), FIELD(WDGGroup), "Button", At(8, 304, 153, 25), "Reboot", kPush,
       BS_PUSHBUTTON | WS_TABSTOP},
  };
  return table;
}

using WindowTreeTest = PanelWindowTest;

// Checks each row against the live window, not the form's own fields, with the row's name in the
// trace so that a failure tells which control it was.
TEST_F(WindowTreeTest, EveryControlIsAChildWindowOfItsParentAtItsPlaceWithItsText) {
  for (const Expected& expected : Table()) {
    SCOPED_TRACE(expected.name);
    HWND window = Window(expected.control(*form));
    // Stops the test here, since every query below needs a real handle.
    ASSERT_NE(window, nullptr);
    const ui::Control& parent = expected.parent != nullptr ? expected.parent(*form) : *form;
    EXPECT_EQ(GetParent(window), Window(parent));
    EXPECT_STRCASEEQ(ClassOf(window).c_str(), expected.className);
    const RECT place = PlaceOf(window);
    EXPECT_EQ(place.left, expected.place.left);
    EXPECT_EQ(place.top, expected.place.top);
    EXPECT_EQ(place.right, expected.place.right);
    EXPECT_EQ(place.bottom, expected.place.bottom);
    if (expected.text != nullptr) {
      EXPECT_EQ(TextOf(window), expected.text);
    }
    // Masked first, so that a style the row does not speak of cannot fail it.
    EXPECT_EQ(StyleOf(window) & expected.styleMask, expected.style);
    EXPECT_EQ(StyleOf(window) & WS_CHILD, static_cast<DWORD>(WS_CHILD));
  }
  // The log has no fixed text in the table; this test chooses no card, and the view must show the
  // generic card's log.
  EXPECT_EQ(TextOf(Window(form->LogMemo)), form->Cards[kGenericCard].Log);
}

// Compares whole vectors, so an extra, missing or swapped child fails as well. The labels sit at
// the end of their group here even where they lie between buttons on the screen.
TEST_F(WindowTreeTest, ChildrenFollowTheTabOrderWithLabelsLast) {
  const auto windows = [&](std::initializer_list<const ui::Control*> controls) {
    std::vector<HWND> result;
    for (const ui::Control* control : controls) result.push_back(Window(*control));
    return result;
  };
  TMainForm& f = *form;
  EXPECT_EQ(ChildrenOf(Window(f)), windows({&f.LogMemo, &f.Panel2, &f.ControlPanel}));
  EXPECT_EQ(ChildrenOf(Window(f.ControlPanel)), windows({&f.WDGGroup, &f.COSGroup, &f.GenGroup}));
  EXPECT_EQ(ChildrenOf(Window(f.GenGroup)),
            windows({&f.GenIRQButton, &f.AbortButton, &f.GenIRQLabel}));
  // The check box stands between the radio buttons here, though it lies below all three on the
  // screen: the z-order is checked apart from the places.
  EXPECT_EQ(
      ChildrenOf(Window(f.WDGGroup)),
      windows({&f.WDGIRQButton, &f.SoftRestartRadio, &f.MostlySoftRestartRadio, &f.DisableWDGCheck,
               &f.NoRestartRadio, &f.GoWDGButton, &f.CancelWDGButton, &f.TempButton,
               &f.StatusButton, &f.RebootButton, &f.TempLabel, &f.StatusLabel}));
  // Tab goes from the log view to the card list: the first stop past the log view.
  EXPECT_EQ(GetNextDlgTabItem(Window(f), Window(f.LogMemo), FALSE), Window(f.CardCombo));
}

// Outer size and client size are both checked: 608 by 412 outside leaves 600 by 385 inside, with 8
// across and 27 down for the frame and caption.
TEST_F(WindowTreeTest, WindowIsCentredAtItsSizeWithItsCaption) {
  HWND window = Window(*form);
  EXPECT_EQ(TextOf(window), "TALWDM Sample");
  const RECT place = PlaceOf(window);
  EXPECT_EQ(place.right - place.left, 608);
  EXPECT_EQ(place.bottom - place.top, 412);
  // On a screen 1024 wide and 768 high the window stands at 208, 178.
  EXPECT_EQ(place.left, (GetSystemMetrics(SM_CXSCREEN) - 608) / 2);
  EXPECT_EQ(place.top, (GetSystemMetrics(SM_CYSCREEN) - 412) / 2);
  RECT client{};
  GetClientRect(window, &client);
  EXPECT_EQ(client.right, 600);
  EXPECT_EQ(client.bottom, 385);
  // A window class may hold a system colour's index plus one in place of a brush handle; the one
  // added keeps colour 0 apart from no brush.
  EXPECT_EQ(reinterpret_cast<HBRUSH>(GetClassLongPtrW(window, GCLP_HBRBACKGROUND)),
            reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1)));
}

TEST_F(WindowTreeTest, EveryControlHasTheFont) {
  for (const Expected& expected : Table()) {
    SCOPED_TRACE(expected.name);
    const auto font =
        reinterpret_cast<HFONT>(SendMessageW(Window(expected.control(*form)), WM_GETFONT, 0, 0));
    // WM_GETFONT answers null for a control that was never given a font and draws with the system
    // font.
    ASSERT_NE(font, nullptr);
    LOGFONTW logFont{};
    ASSERT_NE(GetObjectW(font, sizeof logFont, &logFont), 0);
    // A negative height asks for the height of the characters without internal leading: 8 points
    // at 96 dots per inch is 10.67, rounded to 11 pixels.
    EXPECT_EQ(logFont.lfHeight, -11);
    EXPECT_STREQ(logFont.lfFaceName, L"MS Sans Serif");
  }
}

// Grows the window by 200 across and 100 down, then derives the expected edges from the client
// area it really got, so the frame's thickness does not matter.
TEST_F(WindowTreeTest, ResizingKeepsTheControlPanelLeftTheListAcrossAndTheLogTheRest) {
  HWND window = Window(*form);
  SetWindowPos(window, nullptr, 0, 0, 808, 512, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  RECT client{};
  GetClientRect(window, &client);
  const LONG width = client.right;
  const LONG height = client.bottom;
  // Without these two, a resize that had no effect would pass, since the places below would equal
  // the starting ones.
  ASSERT_GT(width, 600);
  ASSERT_GT(height, 385);

  // Takes edges, not a size as At does, because the stretched sides are known as edges of the
  // client area.
  const auto expectPlace = [](HWND control, RECT expected) {
    const RECT place = PlaceOf(control);
    EXPECT_EQ(place.left, expected.left);
    EXPECT_EQ(place.top, expected.top);
    EXPECT_EQ(place.right, expected.right);
    EXPECT_EQ(place.bottom, expected.bottom);
  };
  expectPlace(Window(form->Panel2), {0, 0, width, 40});
  // Keeps the margin of 8 at both ends: a client width of 800 puts the right edge at 792, as 600
  // put it at 592. The height stays 21.
  expectPlace(Window(form->CardCombo), {8, 8, width - 8, 29});
  expectPlace(Window(form->ControlPanel), {0, 40, 369, height});
  expectPlace(Window(form->LogMemo), {369, 40, width, height});
  // Its coordinates are within the control panel, whose left and width do not change; the group
  // keeps its height although the panel grows.
  expectPlace(Window(form->WDGGroup), {188, 0, 357, 337});
}

}  // namespace
