// What a user does reaches the panel's handlers through the real controls, and what the
// handlers show reaches the windows.

#include <string>
#include <vector>

#include "sim/CardSimControl.h"
#include "tests/support/Messages.h"
#include "tests/window/panel/PanelWindow.h"
#include "ui/Locale.h"

namespace {

using InteractionTest = PanelWindowTest;

bool Checked(HWND button) { return SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED; }
bool TabStop(HWND window) { return (StyleOf(window) & WS_TABSTOP) != 0; }

TEST_F(InteractionTest, ChoosingACardShowsItsView) {
  struct Case {
    int card;
    bool cosShown;
    bool watchdogShown;
    const char* cosText;  // null: not shown
  };
  const Case cases[] = {
      {kWatchdogCard, false, true, nullptr},
      {kCOSTwoCard, true, false, "  00 00 00  00 00 00"},
      {kGenericCard, false, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.card);
    Choose(c.card);
    EXPECT_EQ(form->CardCombo.ItemIndex(), c.card);
    EXPECT_EQ(TextOf(Window(form->CardCombo)), form->CardCombo.Item(c.card));
    EXPECT_EQ(LogView(), form->Cards[static_cast<std::size_t>(c.card)].Log);
    EXPECT_TRUE(IsWindowVisible(Window(form->GenGroup)));
    EXPECT_EQ(IsWindowVisible(Window(form->COSGroup)) != 0, c.cosShown);
    EXPECT_EQ(IsWindowVisible(Window(form->WDGGroup)) != 0, c.watchdogShown);
    if (c.cosText != nullptr) {
      EXPECT_EQ(TextOf(Window(form->COSDataLabel)), c.cosText);
    }
  }
}

TEST_F(InteractionTest, ButtonsRadioButtonsAndTheCheckBoxReachTheirHandlers) {
  Choose(kWatchdogCard);
  Click(form->TempButton);
  EXPECT_EQ(TextOf(Window(form->TempLabel)), std::string("36") + ui::DecimalSeparator() + "5");
  Click(form->StatusButton);
  EXPECT_EQ(TextOf(Window(form->StatusLabel)), "1A3");

  Click(form->MostlySoftRestartRadio);
  EXPECT_TRUE(form->MostlySoftRestartRadio.Checked());
  EXPECT_FALSE(form->SoftRestartRadio.Checked());
  EXPECT_FALSE(Checked(Window(form->SoftRestartRadio)));
  // The group's one tab stop moves to the checked button.
  EXPECT_TRUE(TabStop(Window(form->MostlySoftRestartRadio)));
  EXPECT_FALSE(TabStop(Window(form->SoftRestartRadio)));

  // Twice: the control follows the window, never toggling on its own.
  Click(form->DisableWDGCheck);
  Click(form->DisableWDGCheck);
  EXPECT_FALSE(form->DisableWDGCheck.Checked());
  Click(form->DisableWDGCheck);
  EXPECT_TRUE(form->DisableWDGCheck.Checked());
  EXPECT_TRUE(Checked(Window(form->DisableWDGCheck)));

  cardsim_start_trace();
  Click(form->WDGIRQButton);
  EXPECT_EQ(cardsim::TakeTrace(), std::vector<std::string>{"WDGHandleIRQ(3, 5)"});
  cardsim_stop_trace();
  EXPECT_TRUE(LogView().ends_with(LogText({kWDGHandlerStarted})));
}

TEST_F(InteractionTest, LongLogIsShownWholeWithTheCaretAtItsEnd) {
  // Beyond an edit control's default limit, in lines as a log has them.
  std::string lines;
  while (lines.size() < 40000)
    lines += "Some error occurred in the driver. IRQ request aborted.\r\n";
  for (const std::string& message : {lines, std::string("and then some")}) {
    form->AddLog(kGenericCard, message);
    const std::string& log = form->Cards[kGenericCard].Log;
    EXPECT_EQ(LogView(), log);
    // Appended by the program, not edited by the user: the next refresh appends again.
    EXPECT_FALSE(form->LogMemo.Modified());
    DWORD start = 0;
    SendMessageW(Window(form->LogMemo), EM_GETSEL, reinterpret_cast<WPARAM>(&start), 0);
    EXPECT_EQ(start, log.size());
  }
}

TEST_F(InteractionTest, TypingInTheLogViewLastsUntilTheNextRefresh) {
  HWND view = Window(form->LogMemo);
  const auto end = static_cast<WPARAM>(GetWindowTextLengthW(view));
  SendMessageW(view, EM_SETSEL, end, static_cast<LPARAM>(end));
  SendMessageW(view, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"typed"));
  EXPECT_TRUE(form->LogMemo.Modified());
  EXPECT_TRUE(form->LogMemo.Text().ends_with("typed"));

  form->AddLog(kGenericCard, "next");
  EXPECT_FALSE(form->LogMemo.Modified());
  EXPECT_EQ(LogView(), form->Cards[kGenericCard].Log);
}

}  // namespace
