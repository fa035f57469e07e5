// Keys as a user presses them: posted to the control with the focus, as the keyboard's input
// is, so each takes the message loop's road through the dialog manager to the control.

#include <string>
#include <vector>

#include "sim/CardSimControl.h"
#include "tests/window/panel/PanelWindow.h"

namespace {

class KeyboardTest : public PanelWindowTest {
 protected:
  // Presses and releases `key` on the control with the focus, and lets the window answer.
  void Press(WORD key) {
    HWND focus = GetFocus();
    ASSERT_NE(focus, nullptr);
    const auto scan = static_cast<LPARAM>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC)) << 16;
    PostMessageW(focus, WM_KEYDOWN, key, scan | 1);
    PostMessageW(focus, WM_KEYUP, key, scan | 1 | static_cast<LPARAM>(0xC0000000));
    app.RunUntil([] { return true; });
  }

  std::vector<std::string> Logs() const {
    std::vector<std::string> logs;
    for (const TCardData& card : form->Cards) logs.push_back(card.Log);
    return logs;
  }
};

TEST_F(KeyboardTest, EscapeAndEnterInTheLogViewLeaveTheWindowOpen) {
  Click(form->GenIRQButton);
  ASSERT_EQ(cardsim_wait_until_pending(kGenericCard, 10000), 1);
  const std::vector<std::string> logs = Logs();
  HWND view = Window(form->LogMemo);
  SetFocus(view);

  Press(VK_ESCAPE);
  Press(VK_RETURN);
  ASSERT_TRUE(IsWindow(Window(*form)));
  EXPECT_FALSE(form->Closed());
  EXPECT_EQ(GetFocus(), view);
  EXPECT_EQ(cardsim_has_pending(kGenericCard), 1);
  EXPECT_EQ(Logs(), logs);
  // Enter is the user's line break in the view, at the caret, which a refresh left at the end.
  EXPECT_EQ(LogView(), logs[kGenericCard] + "\r\n");
  EXPECT_TRUE(form->LogMemo.Modified());
}

TEST_F(KeyboardTest, ArrowKeysWalkTheRestartButtonsInScreenOrder) {
  Choose(kWatchdogCard);
  const ui::RadioButton* mostlySoft = &form->MostlySoftRestartRadio;
  const ui::RadioButton* soft = &form->SoftRestartRadio;
  const ui::RadioButton* none = &form->NoRestartRadio;
  struct Step {
    WORD key;
    const ui::RadioButton* then;  // focused and checked
  };
  // From "Soft", top to bottom: "Mostly Soft", "Soft", "Do Not Restart", and round again.
  const Step steps[] = {
      {VK_DOWN, none}, {VK_DOWN, mostlySoft}, {VK_RIGHT, soft}, {VK_UP, mostlySoft},
      {VK_UP, none},   {VK_LEFT, soft},       {VK_RIGHT, none}, {VK_RIGHT, mostlySoft},
  };
  SetFocus(Window(*soft));
  for (const Step& step : steps) {
    SCOPED_TRACE(step.then->Text());
    Press(step.key);
    EXPECT_EQ(GetFocus(), Window(*step.then));
    for (const ui::RadioButton* radio : {mostlySoft, soft, none}) {
      EXPECT_EQ(radio->Checked(), radio == step.then);
      EXPECT_EQ(SendMessageW(Window(*radio), BM_GETCHECK, 0, 0) == BST_CHECKED, radio == step.then);
    }
    EXPECT_FALSE(form->DisableWDGCheck.Checked());
  }
}

TEST_F(KeyboardTest, ArrowKeysOnOtherButtonsLeaveTheRestartChoiceAlone) {
  Choose(kWatchdogCard);
  for (const ui::Control* button : std::initializer_list<const ui::Control*>{
           &form->DisableWDGCheck, &form->GoWDGButton, &form->RebootButton}) {
    SCOPED_TRACE(button->Text());
    for (WORD key : {VK_UP, VK_DOWN, VK_LEFT, VK_RIGHT}) {
      SetFocus(Window(*button));
      Press(key);
      EXPECT_EQ(GetFocus(), Window(*button));
      EXPECT_TRUE(form->SoftRestartRadio.Checked());
      EXPECT_FALSE(form->DisableWDGCheck.Checked());
    }
  }
}

TEST_F(KeyboardTest, TabLeavesTheCheckedRestartButtonInTabOrder) {
  Choose(kWatchdogCard);
  SetFocus(Window(form->SoftRestartRadio));
  Press(VK_DOWN);
  ASSERT_TRUE(form->NoRestartRadio.Checked());
  Press(VK_TAB);
  EXPECT_EQ(GetFocus(), Window(form->GoWDGButton));
}

}  // namespace
