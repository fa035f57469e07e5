// Keys as a user presses them: posted to the control with the focus, as the keyboard's input
// is, so each takes the message loop's road through the dialog manager to the control.

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "sim/CardSimControl.h"
#include "tests/support/Log.h"
#include "tests/support/Messages.h"
#include "tests/window/panel/PanelWindow.h"

namespace {

// Adds keyboard input to the panel's window fixture. Both helpers post to whichever control has
// the focus, so a test sets the focus, presses, and then checks the focus, the form and the cards'
// logs.
class KeyboardTest : public PanelWindowTest {
 protected:
  // Presses and releases `key` on the control with the focus, and lets the window answer.
  void Press(WORD key) {
    // Read anew for each press, since the key before may have moved the focus. With no focus the
    // assertion ends only this helper, not the test that called it.
    HWND focus = GetFocus();
    ASSERT_NE(focus, nullptr);
    PostKey(focus, key);
    app.RunUntil([] { return true; });
  }

  // The same with Alt held, as the system keys come.
  void PressWithAlt(WORD key) {
    HWND focus = GetFocus();
    ASSERT_NE(focus, nullptr);
    // Bit 29 of the key data says that Alt is down: KF_ALTDOWN is 0x2000, and shifted by 16 it
    // gives 0x20000000.
    constexpr auto kAltDown = static_cast<LPARAM>(KF_ALTDOWN) << 16;
    // All four messages are queued before any is handled, in the order a hand makes them. The last
    // is a plain WM_KEYUP without the Alt bit, as Alt is no longer held by then.
    PostMessageW(focus, WM_SYSKEYDOWN, VK_MENU, KeyDown(VK_MENU) | kAltDown);
    PostMessageW(focus, WM_SYSKEYDOWN, key, KeyDown(key) | kAltDown);
    PostMessageW(focus, WM_SYSKEYUP, key, KeyUp(key) | kAltDown);
    PostMessageW(focus, WM_KEYUP, VK_MENU, KeyUp(VK_MENU));
    app.RunUntil([] { return true; });
  }

  // Copies the logs in the order of form->Cards, so a card's number indexes the snapshot too.
  std::vector<std::string> Logs() const {
    std::vector<std::string> logs;
    for (const TCardData& card : form->Cards) logs.push_back(card.Log);
    return logs;
  }
};

TEST_F(KeyboardTest, EscapeAndEnterInTheLogViewLeaveTheWindowOpen) {
  Click(form->GenIRQButton);
  // Gives the keys something to disturb: a pending wait, which must still be there after Escape
  // and Enter.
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
  // The line break goes into the view alone; the card's own log must stay as it was.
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
  // Each step goes on from where the last one ended: Down from Soft reaches Do Not Restart, Down
  // again wraps to Mostly Soft, and Right returns to Soft.
  for (const Step& step : steps) {
    SCOPED_TRACE(step.then->Text());
    Press(step.key);
    EXPECT_EQ(GetFocus(), Window(*step.then));
    // Asks both the form's object and the real window, so neither can fall behind the other, and
    // exactly one of the three may be checked.
    for (const ui::RadioButton* radio : {mostlySoft, soft, none}) {
      EXPECT_EQ(radio->Checked(), radio == step.then);
      EXPECT_EQ(SendMessageW(Window(*radio), BM_GETCHECK, 0, 0) == BST_CHECKED, radio == step.then);
    }
    EXPECT_FALSE(form->DisableWDGCheck.Checked());
  }
}

TEST_F(KeyboardTest, ArrowKeysOnButtonsWalkTheirGroupBoxPastTheRestartButtons) {
  struct Step {
    WORD key;
    const ui::Control* then;  // focused
  };
  struct Walk {
    int card;
    const ui::Control* from;
    std::vector<Step> steps;
  };
  const ui::Control* handle = &form->WDGIRQButton;
  const ui::Control* disable = &form->DisableWDGCheck;
  const ui::Control* test = &form->GoWDGButton;
  const ui::Control* cancel = &form->CancelWDGButton;
  const ui::Control* temp = &form->TempButton;
  const ui::Control* status = &form->StatusButton;
  const ui::Control* reboot = &form->RebootButton;
  const ui::Control* detect = &form->GenIRQButton;
  const ui::Control* abort = &form->AbortButton;
  // In the first walk seven steps forward pass through the seven controls and return to the first,
  // and seven steps back do the same in reverse.
  const Walk walks[] = {
      // Tab order, round again past either end, never onto a restart button.
      {kWatchdogCard,
       handle,
       {{VK_DOWN, disable},
        {VK_DOWN, test},
        {VK_RIGHT, cancel},
        {VK_DOWN, temp},
        {VK_DOWN, status},
        {VK_DOWN, reboot},
        {VK_DOWN, handle},
        {VK_UP, reboot},
        {VK_LEFT, status},
        {VK_UP, temp},
        {VK_UP, cancel},
        {VK_UP, test},
        {VK_UP, disable},
        {VK_LEFT, handle}}},
      {kGenericCard,
       detect,
       {{VK_DOWN, abort}, {VK_RIGHT, detect}, {VK_UP, abort}, {VK_LEFT, detect}}},
      // Alone in its group box.
      {kCOSOneCard,
       &form->COSIRQButton,
       {{VK_DOWN, &form->COSIRQButton}, {VK_UP, &form->COSIRQButton}}},
  };
  // Taken once before the first walk, so choosing a card may not add to a log either.
  const std::vector<std::string> logs = Logs();
  for (const Walk& walk : walks) {
    Choose(walk.card);
    SetFocus(Window(*walk.from));
    for (const Step& step : walk.steps) {
      SCOPED_TRACE(step.then->Text());
      Press(step.key);
      EXPECT_EQ(GetFocus(), Window(*step.then));
      // Nothing is checked or clicked on the way.
      EXPECT_TRUE(form->SoftRestartRadio.Checked());
      EXPECT_FALSE(form->DisableWDGCheck.Checked());
      EXPECT_EQ(Logs(), logs);
    }
  }
}

TEST_F(KeyboardTest, EnterPressesTheFocusedPushButtonOnce) {
  struct Case {
    int card;
    const ui::Button* button;
    const std::string* message;  // the one message the press logs
  };
  // The order matters: the first case starts a wait, so the first Abort has one to end and logs
  // kAborting, and the second finds none and logs kNothingToAbort.
  const Case cases[] = {
      {kWatchdogCard, &form->WDGIRQButton, &kWDGHandlerStarted},
      {kWatchdogCard, &form->AbortButton, &kAborting},
      {kWatchdogCard, &form->AbortButton, &kNothingToAbort},
      {kGenericCard, &form->GenIRQButton, &kGenericStart},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(*c.message);
    Choose(c.card);
    const std::string before = Logs()[static_cast<std::size_t>(c.card)];
    SetFocus(Window(*c.button));
    Press(VK_RETURN);
    // Compares the whole log, so a second press from the same Enter would show as an extra
    // message.
    EXPECT_EQ(Logs()[static_cast<std::size_t>(c.card)], before + LogText({*c.message}));
    EXPECT_EQ(GetFocus(), Window(*c.button));
  }
  EXPECT_EQ(cardsim_wait_until_pending(kGenericCard, 10000), 1);
}

TEST_F(KeyboardTest, EnterOnTheCheckBoxOrARestartButtonChangesNothing) {
  Choose(kWatchdogCard);
  const std::vector<std::string> logs = Logs();
  for (const ui::Control* control : std::initializer_list<const ui::Control*>{
           &form->DisableWDGCheck, &form->SoftRestartRadio, &form->NoRestartRadio}) {
    SCOPED_TRACE(control->Text());
    // Taking the focus must not check a button either: Soft has to stay checked while Do Not
    // Restart has the focus.
    SetFocus(Window(*control));
    Press(VK_RETURN);
    EXPECT_EQ(GetFocus(), Window(*control));
    EXPECT_TRUE(form->SoftRestartRadio.Checked());
    EXPECT_FALSE(form->NoRestartRadio.Checked());
    EXPECT_FALSE(form->DisableWDGCheck.Checked());
    EXPECT_EQ(Logs(), logs);
  }
  EXPECT_FALSE(form->Closed());
}

// Where the focus is when the user presses Alt+F4.
enum class Focus { CardListAfterAChoice, LogView, PushButton };

// These names also become part of the test names, so each must be unique and hold only letters,
// digits or underscores.
const char* NameOf(Focus focus) {
  switch (focus) {
    case Focus::CardListAfterAChoice:
      return "CardListAfterAChoice";
    case Focus::LogView:
      return "LogView";
    case Focus::PushButton:
      return "PushButton";
  }
  return "";
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// Focus.
void PrintTo(Focus focus, std::ostream* out) { *out << NameOf(focus); }

class CloseKeyTest : public KeyboardTest, public ::testing::WithParamInterface<Focus> {};

TEST_P(CloseKeyTest, AltF4ClosesTheWindow) {
  HWND focused = nullptr;
  switch (GetParam()) {
    case Focus::CardListAfterAChoice:
      // Chosen from the keyboard, as a user leaves it.
      focused = Window(form->CardCombo);
      SetFocus(focused);
      Press(VK_DOWN);
      Press(VK_RETURN);
      ASSERT_EQ(form->CardCombo.ItemIndex(), kCOSOneCard);
      break;
    case Focus::LogView:
      focused = Window(form->LogMemo);
      SetFocus(focused);
      break;
    case Focus::PushButton:
      focused = Window(form->AbortButton);
      SetFocus(focused);
      break;
  }
  ASSERT_EQ(GetFocus(), focused);
  // Kept from before the close, so that the handle can still be tested once the form has closed.
  HWND window = Window(*form);
  PressWithAlt(VK_F4);
  EXPECT_TRUE(app.RunUntil([&] { return form->Closed(); }, std::chrono::seconds(2)));
  EXPECT_FALSE(IsWindow(window));
}

INSTANTIATE_TEST_SUITE_P(Keyboard, CloseKeyTest,
                         ::testing::Values(Focus::CardListAfterAChoice, Focus::LogView,
                                           Focus::PushButton),
                         [](const ::testing::TestParamInfo<Focus>& info) {
                           return NameOf(info.param);
                         });

TEST_F(KeyboardTest, TabLeavesTheCheckedRestartButtonInTabOrder) {
  Choose(kWatchdogCard);
  SetFocus(Window(form->SoftRestartRadio));
  Press(VK_DOWN);
  ASSERT_TRUE(form->NoRestartRadio.Checked());
  // Arrow keys would go on to another restart button; Tab must leave them, starting from the one
  // that Down has just checked.
  Press(VK_TAB);
  EXPECT_EQ(GetFocus(), Window(form->GoWDGButton));
}

}  // namespace
