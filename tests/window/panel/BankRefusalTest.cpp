// The bank's refusal of a bad scenario as the user of IrqPanel.exe meets it: started without a
// standard error to read (a double-click), the bank's own box shows the line, owned by the
// panel's window and without taking the keyboard from it; with standard error somewhere (a
// console, a file), the line goes there and no box shows.

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "tests/window/TextFiles.h"
#include "tests/window/panel/WindowQuery.h"

namespace {

constexpr DWORD kPatienceMs = 30000;
constexpr const char* kBoxTitle = "IrqPanel simulated card bank";
constexpr const char* kBadScenario = "[[card]]\ndevice_id = 0x1234\nbase = 0x280\nbase = 0x2A0\n";

// The panel on the bad scenario, its standard error `standardError` (null: none at all), and
// whatever it shows until it is ended.
class RefusedPanel {
 public:
  explicit RefusedPanel(HANDLE standardError) : scenario_(TempPath("refusal", "twice.toml")) {
    WriteFileText(scenario_, kBadScenario);
    SetEnvironmentVariableA("CARDSIM_SCENARIO", scenario_.c_str());
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring commandLine(self);
    commandLine =
        L"\"" + commandLine.substr(0, commandLine.find_last_of(L"\\/") + 1) + L"IrqPanel.exe\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdError = standardError;
    // The box's thread may wait for input before the window's does: the window is awaited.
    if (CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, DETACHED_PROCESS,
                       nullptr, nullptr, &startup, &process_)) {
      Eventually([&] { return (main_ = Top("TALWDM Sample")) != nullptr; });
    }
    SetEnvironmentVariableA("CARDSIM_SCENARIO", nullptr);
  }
  ~RefusedPanel() {
    if (process_.hProcess != nullptr) {
      TerminateProcess(process_.hProcess, 0);
      WaitForSingleObject(process_.hProcess, kPatienceMs);
      CloseHandle(process_.hThread);
      CloseHandle(process_.hProcess);
    }
    DeleteFileA(scenario_.c_str());
  }
  RefusedPanel(const RefusedPanel&) = delete;
  RefusedPanel& operator=(const RefusedPanel&) = delete;

  HWND Main() const { return main_; }
  HWND Top(const std::string& caption) const {
    for (HWND window : TopWindowsOf(process_.dwProcessId)) {
      if (IsWindowVisible(window) && TextOf(window) == caption) return window;
    }
    return nullptr;
  }
  // The line the bank writes for this scenario.
  std::string Line() const { return scenario_ + ":4: 'base' is set twice"; }

 private:
  std::string scenario_;
  PROCESS_INFORMATION process_{};
  HWND main_ = nullptr;
};

TEST(BankRefusalTest, WithoutStandardErrorTheBanksBoxShowsTheLineBesideThePanel) {
  const RefusedPanel panel(nullptr);
  ASSERT_NE(panel.Main(), nullptr);
  HWND box = nullptr;
  ASSERT_TRUE(Eventually([&] { return (box = panel.Top(kBoxTitle)) != nullptr; }));
  EXPECT_EQ(GetWindow(box, GW_OWNER), panel.Main());
  HWND text = FindDescendant(box, "Edit",
                             panel.Line() + "\r\n\r\n" +
                                 "The simulated bank has no cards until this is "
                                 "put right. Correct the file, or set only one of "
                                 "CARDSIM_SCENARIO and CARDSIM_REPLAY, then start "
                                 "IrqPanel again. \"cardctl.exe check\", in the "
                                 "folder of the simulated bank, checks what they "
                                 "name.");
  EXPECT_NE(text, nullptr);
  EXPECT_EQ(GetForegroundWindow(), panel.Main());
  // Beside the panel, covering none of it.
  RECT outer;
  RECT beside;
  GetWindowRect(panel.Main(), &outer);
  GetWindowRect(box, &beside);
  RECT overlap;
  EXPECT_FALSE(IntersectRect(&overlap, &outer, &beside));
}

TEST(BankRefusalTest, WithStandardErrorTheLineGoesThereAndNoBoxShows) {
  const std::string errors = TempPath("refusal", "stderr.txt");
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  HANDLE errorFile = CreateFileA(errors.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited,
                                 CREATE_ALWAYS, 0, nullptr);
  {
    const RefusedPanel panel(errorFile);
    ASSERT_NE(panel.Main(), nullptr);
    // The box would show within moments of the panel's window: give it a second.
    Sleep(1000);
    EXPECT_EQ(panel.Top(kBoxTitle), nullptr);
    EXPECT_EQ(ReadFileText(errors), panel.Line() + "\n");
  }
  CloseHandle(errorFile);
  DeleteFileA(errors.c_str());
}

}  // namespace
