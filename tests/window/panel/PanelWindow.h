#pragma once

// The panel's real window in this process, over the simulated bank on its manual clock, shown
// as the program shows it. The test's thread is the window's thread.

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "IrqPanel/MainUnit.h"
#include "sim/CardSimControl.h"
#include "tests/window/panel/WindowQuery.h"
#include "ui/Thread.h"
#include "ui/win32/Application.h"

// One card of each kind, nothing live: events come only from the test.
inline constexpr const char* kBank = R"(
[[card]]
device_id = 0x1234
base = 0x280
name = "Generic"

[[card]]
device_id = 0x7A10
base = 0x2A0
name = "COS One"

[[card]]
device_id = 0x7A20
base = 0x2C0
name = "COS Two"

[[card]]
device_id = 0x7B00
base = 0x300
name = "Watchdog"
temperature = 25.5
status = 5
)";

inline constexpr int kGenericCard = 0;
inline constexpr int kCOSTwoCard = 2;
inline constexpr int kWatchdogCard = 3;

class PanelWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(cardsim::LoadScenarioText(kBank), "");
    cardsim_use_manual_clock();
    form = std::make_unique<TMainForm>();
    form->Create();
    app.Show(*form);
  }

  void TearDown() override {
    if (!form->Closed()) form->UserClose();
    form.reset();
    EXPECT_TRUE(ui::Thread::WaitForAll(std::chrono::seconds(10)));
  }

  static HWND Window(const ui::Control& control) { return ui::win32::WindowOf(control); }

  // A user's click on a button, radio button or check box.
  static void Click(const ui::Control& control) { SendMessageW(Window(control), BM_CLICK, 0, 0); }

  // A user's choice in the card list: the list tells its parent, as it does.
  void Choose(int card) {
    HWND list = Window(form->CardCombo);
    SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(card), 0);
    SendMessageW(GetParent(list), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list), CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(list));
  }

  std::string LogView() const { return TextOf(Window(form->LogMemo)); }

  // Processes messages until the log view ends with `message` and its separator.
  bool WaitForLog(const std::string& message) {
    return app.RunUntil([&] { return LogView().ends_with(message + "\r\n\r\n"); });
  }

  ui::win32::Application app;
  std::unique_ptr<TMainForm> form;
};
