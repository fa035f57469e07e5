#pragma once

// The panel's real window in this process, over the bank of one card of each kind on its manual
// clock, shown as the program shows it. The test's thread is the window's thread.

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "IrqPanel/MainUnit.h"
#include "sim/CardSimControl.h"
#include "tests/support/BankClock.h"
#include "tests/support/CardBank.h"
#include "tests/support/Log.h"
#include "tests/support/Waits.h"
#include "tests/window/panel/WindowQuery.h"
#include "ui/Thread.h"
#include "ui/win32/Application.h"

class PanelWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(cardsim::LoadScenarioText(kMixedBank), "");
    form = std::make_unique<TMainForm>();
    form->Create();
    app.Show(*form);
  }

  void TearDown() override {
    if (!form->Closed()) form->UserClose();
    form.reset();
    EXPECT_TRUE(ui::Thread::WaitForAll(kGenerous));
  }

  static HWND Window(const ui::Control& control) { return ui::win32::WindowOf(control); }

  // A user's click on a button, radio button or check box.
  static void Click(const ui::Control& control) { SendMessageW(Window(control), BM_CLICK, 0, 0); }

  // The key data of a key's press and of its release: its scan code, one repeat.
  static LPARAM KeyDown(WORD key) {
    return static_cast<LPARAM>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC)) << 16 | 1;
  }
  static LPARAM KeyUp(WORD key) { return KeyDown(key) | static_cast<LPARAM>(0xC0000000); }

  // A key pressed and released on the window, posted as the keyboard's input is, so it takes
  // the message loop's road through the dialog manager to the window.
  static void PostKey(HWND window, WORD key) {
    PostMessageW(window, WM_KEYDOWN, key, KeyDown(key));
    PostMessageW(window, WM_KEYUP, key, KeyUp(key));
  }

  // A user's choice in the card list: the list tells its parent, as it does.
  void Choose(int card) {
    HWND list = Window(form->CardCombo);
    SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(card), 0);
    SendMessageW(GetParent(list), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list), CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(list));
  }

  std::string LogView() const { return TextOf(Window(form->LogMemo)); }

  // Processes messages until the log view ends with these messages, in this order.
  bool WaitForLog(std::initializer_list<std::string_view> messages) {
    return app.RunUntil([&] { return LogView().ends_with(LogText(messages)); });
  }

  // The bank's time moves only when the test moves it.
  BankClock bankClock;
  ui::win32::Application app;
  std::unique_ptr<TMainForm> form;
};
