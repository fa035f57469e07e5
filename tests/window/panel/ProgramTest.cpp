// The programs themselves, started as a user starts them and watched from outside.

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/CardBank.h"
#include "tests/support/Messages.h"
#include "tests/window/panel/Program.h"
#include "tests/window/panel/WindowQuery.h"

namespace {

// Runs Setup.exe and IrqPanel.exe as separate processes and checks them only through their windows
// and exit codes. A test that needs a card bank first writes it to a scenario file, whose path the
// child finds in the environment it inherits, so the file object must exist before the program
// starts and outlive it. The test then finds windows by caption, reads or clicks their controls
// with messages, and waits a bounded time for the process to end.
constexpr DWORD kExitTimeoutMs = 10000;

// What a message box shows: its text and buttons, and whether an icon is shown.
struct Box {
  std::string text;
  std::vector<std::string> buttons;
  bool icon = false;
};

// Sorts the box's visible children by window class. Should several static controls hold text, the
// last one wins; an icon control counts only if it really has an icon set.
Box Contents(HWND box) {
  Box contents;
  for (HWND child : ChildrenOf(box)) {
    if (!IsWindowVisible(child)) continue;
    const std::string kind = ClassOf(child);
    if (_stricmp(kind.c_str(), "Button") == 0) {
      contents.buttons.push_back(TextOf(child));
    } else if (_stricmp(kind.c_str(), "Static") == 0) {
      // The static type is a number in the low bits, not a flag: SS_ICON is 3, which shares bits
      // with SS_CENTER (1) and SS_RIGHT (2), so it is masked and compared whole.
      if ((StyleOf(child) & SS_TYPEMASK) == SS_ICON) {
        contents.icon = SendMessageW(child, STM_GETICON, 0, 0) != 0;
      } else if (!TextOf(child).empty()) {
        contents.text = TextOf(child);
      }
    }
  }
  return contents;
}

void Press(HWND box, const std::string& button) {
  SendMessageW(FindDescendant(box, "Button", button), BM_CLICK, 0, 0);
}

// A scenario file in the temporary folder, of this test process alone, named to the programs it
// starts through CARDSIM_SCENARIO while this lives.
class ScenarioFile {
 public:
  explicit ScenarioFile(const std::string& text) {
    wchar_t folder[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    path_ = std::wstring(folder) + L"irqpanel-window-test-" +
            std::to_wstring(GetCurrentProcessId()) + L".toml";
    // Share mode 0 keeps every other process out while this handle is open, so it must be closed
    // before a program is started. CREATE_ALWAYS replaces a file left by an earlier run.
    HANDLE file = CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
    SetEnvironmentVariableW(L"CARDSIM_SCENARIO", path_.c_str());
  }
  ~ScenarioFile() {
    // A null value removes the variable, so programs started later do not look for the deleted
    // file.
    SetEnvironmentVariableW(L"CARDSIM_SCENARIO", nullptr);
    DeleteFileW(path_.c_str());
  }
  ScenarioFile(const ScenarioFile&) = delete;
  ScenarioFile& operator=(const ScenarioFile&) = delete;

 private:
  std::wstring path_;
};

TEST(SetupTest, ShowsOneBoxAndEndsWithZeroWhateverTheCommandLine) {
  for (const wchar_t* arguments : {L"", L"/S", L"--install C:\\Somewhere else"}) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(arguments)));
    Program setup(L"Setup.exe", arguments);
    HWND box = setup.AwaitWindow("No Setup Program");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(GetWindow(box, GW_OWNER), nullptr);
    const Box contents = Contents(box);
    EXPECT_EQ(contents.text, "Please refer to the manual for setup instructions.");
    EXPECT_EQ(contents.buttons, std::vector<std::string>{"OK"});
    EXPECT_TRUE(contents.icon);
    Press(box, "OK");
    // Starts at 1 so that the zero expected below can only come from the ended process.
    DWORD exitCode = 1;
    ASSERT_TRUE(setup.AwaitExit(kExitTimeoutMs, exitCode));
    EXPECT_EQ(exitCode, 0u);
  }
}

TEST(PanelProgramTest, WithoutCardsOrPortDriverWarnsInABoxOfItsOwn) {
  const ScenarioFile scenario("port_driver_missing = true\n");
  Program panel(L"IrqPanel.exe", L"");
  HWND box = panel.AwaitWindow("Warning");
  ASSERT_NE(box, nullptr);
  const Box contents = Contents(box);
  EXPECT_EQ(contents.text, kNoPortDriver);
  EXPECT_EQ(contents.buttons, (std::vector<std::string>{"OK", "Cancel"}));
  EXPECT_FALSE(contents.icon);
  // Owned by the application, which the user never sees, not by the main window.
  HWND owner = GetWindow(box, GW_OWNER);
  ASSERT_NE(owner, nullptr);
  EXPECT_FALSE(IsWindowVisible(owner));
  EXPECT_NE(TextOf(owner), "TALWDM Sample");

  // The main window exists already, hidden until the box is answered; closing it ends the run.
  HWND main = panel.AwaitWindow("TALWDM Sample");
  ASSERT_NE(main, nullptr);
  // Sent, not posted: the click is handled before the close is queued.
  Press(box, "OK");
  PostMessageW(main, WM_CLOSE, 0, 0);
  DWORD exitCode = 1;
  ASSERT_TRUE(panel.AwaitExit(kExitTimeoutMs, exitCode));
  EXPECT_EQ(exitCode, 0u);
}

// Twenty runs, each closed with four waits pending while interrupts keep coming.
TEST(PanelProgramTest, ClosingWithWaitsPendingEndsTheProgram) {
  std::string bank;
  for (std::uint32_t card = 0; card < 4; ++card) {
    // The bases step by 0x20 from 0x280, so card 3 sits at 0x280 + 0x60 = 0x2E0, the address in
    // the last entry checked below.
    bank += Card(0x1234, 0x280 + 0x20 * card, "Card " + std::to_string(card), "irq_period_ms = 20");
  }
  const ScenarioFile scenario(bank);
  double slowestExitMs = 0;
  for (int run = 0; run < 20; ++run) {
    SCOPED_TRACE(run);
    Program panel(L"IrqPanel.exe", L"");
    HWND main = panel.AwaitWindow("TALWDM Sample");
    ASSERT_NE(main, nullptr);
    HWND list = FindDescendant(main, "ComboBox", "Card 0[280]");
    HWND detect = FindDescendant(main, "Button", "Detect Generic IRQs");
    ASSERT_NE(list, nullptr);
    ASSERT_NE(detect, nullptr);
    for (int card = 0; card < 4; ++card) {
      SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(card), 0);
      // CB_SETCURSEL does not notify the parent, so the selection change is sent by hand, before
      // the click that depends on it.
      SendMessageW(GetParent(list), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list), CBN_SELCHANGE),
                   reinterpret_cast<LPARAM>(list));
      SendMessageW(detect, BM_CLICK, 0, 0);
    }
    ASSERT_EQ(TextOf(list), "Card 3[2E0]");

    const DWORD closed = GetTickCount();
    PostMessageW(main, WM_CLOSE, 0, 0);
    DWORD exitCode = 1;
    ASSERT_TRUE(panel.AwaitExit(kExitTimeoutMs, exitCode));
    // Unsigned subtraction stays right even if the tick count wraps between the two readings.
    slowestExitMs = std::max(slowestExitMs, static_cast<double>(GetTickCount() - closed));
    EXPECT_EQ(exitCode, 0u);
  }
  // The time is only reported; the limit that can fail a run is kExitTimeoutMs.
  std::printf("20 closes with four waits pending: the slowest exit took %.0f ms\n", slowestExitMs);
}

}  // namespace
