// The window hands the keyboard focus back to the control that had it when the user comes
// back to it.

#include <functional>
#include <ostream>

#include "tests/window/panel/PanelWindow.h"

namespace {

// How the user leaves the window and comes back to it.
struct AwayAndBack {
  const char* name;
  std::function<void(HWND window, ui::win32::Application& app)> act;
};

// GoogleTest finds this by its name and the argument's namespace; without it a failure would print
// the parameter as raw bytes.
void PrintTo(const AwayAndBack& away, std::ostream* out) { *out << away.name; }

// The title bar's buttons send these.
void Command(HWND window, ui::win32::Application& app, WPARAM command) {
  // Posted, not sent, so the window's own loop takes the command from its queue; the run after it
  // gives the loop that turn.
  PostMessageW(window, WM_SYSCOMMAND, command, 0);
  app.RunUntil([] { return true; });
}

// A failed ASSERT in here leaves only this function: the test records the failure and still goes
// on to its own focus check.
void MinimiseAndRestore(HWND window, ui::win32::Application& app) {
  Command(window, app, SC_MINIMIZE);
  ASSERT_TRUE(IsIconic(window));
  Command(window, app, SC_RESTORE);
  ASSERT_FALSE(IsIconic(window));
}

void SwitchAwayAndBack(HWND window, ui::win32::Application& app) {
  // STATIC is a system class and needs no registering. The window belongs to this thread, as
  // SetActiveWindow requires.
  HWND other = CreateWindowExW(0, L"STATIC", L"Another window", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0,
                               0, 200, 100, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(other, nullptr);
  SetActiveWindow(other);
  app.RunUntil([] { return true; });
  ASSERT_EQ(GetActiveWindow(), other);
  SetActiveWindow(window);
  app.RunUntil([] { return true; });
  ASSERT_EQ(GetActiveWindow(), window);
  // Destroyed only after the panel is active again; destroying an active window would make the
  // system pick the next one itself.
  DestroyWindow(other);
}

class FocusTest : public PanelWindowTest, public ::testing::WithParamInterface<AwayAndBack> {};

TEST_P(FocusTest, TheControlThatHadTheFocusGetsItBack) {
  Choose(kWatchdogCard);
  for (const ui::Control* control : std::initializer_list<const ui::Control*>{
           &form->AbortButton, &form->SoftRestartRadio, &form->CardCombo}) {
    SCOPED_TRACE(control->Text());
    SetFocus(Window(*control));
    // Without this, a control that never took the focus would look like one that failed to get it
    // back.
    ASSERT_EQ(GetFocus(), Window(*control));
    GetParam().act(Window(*form), app);
    EXPECT_EQ(GetFocus(), Window(*control));
  }
}

INSTANTIATE_TEST_SUITE_P(User, FocusTest,
                         ::testing::Values(AwayAndBack{"MinimisedAndRestored", MinimiseAndRestore},
                                           AwayAndBack{"SwitchedAwayAndBack", SwitchAwayAndBack}),
                         [](const ::testing::TestParamInfo<AwayAndBack>& info) {
                           // Becomes the end of the test's name, as in
                           // User/FocusTest.TheControlThatHadTheFocusGetsItBack/SwitchedAwayAndBack,
                           // so it must be unique and free of spaces.
                           return info.param.name;
                         });

}  // namespace
