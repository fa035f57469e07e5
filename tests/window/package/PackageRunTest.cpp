// The unpacked package as a user receives it, with no DLLs anywhere on the search path but the
// package's own: sim\IrqPanel.exe opens on the demo bank from its own folder, the top folder's
// IrqPanel.exe, on a machine without the maker's driver, does not load, and the stripped
// cardctl.exe still checks the sample scenario. The test runs in the unpacked folder.

#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, whose types it uses.
#include <psapi.h>

#include <string>
#include <vector>

#include "tests/window/panel/Program.h"
#include "tests/window/panel/WindowQuery.h"

namespace {

constexpr DWORD kExitTimeoutMs = 10000;

// The unpacked package's folder, beside this test program.
const std::wstring kPackage = L"package\\" PACKAGE_NAME L"\\";

std::wstring Lower(std::wstring text) {
  for (wchar_t& letter : text) letter = static_cast<wchar_t>(towlower(letter));
  return text;
}

// Where the process loaded the module `name` from (lower case), or empty.
std::wstring ModulePath(DWORD processId, const std::wstring& name) {
  HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, processId);
  if (process == nullptr) return {};
  std::vector<HMODULE> modules(256);
  DWORD bytes = 0;
  std::wstring found;
  if (EnumProcessModules(process, modules.data(),
                         static_cast<DWORD>(modules.size() * sizeof(HMODULE)), &bytes)) {
    modules.resize(bytes / sizeof(HMODULE));
    for (HMODULE module : modules) {
      std::wstring path(MAX_PATH, L'\0');
      path.resize(GetModuleFileNameExW(process, module, path.data(), MAX_PATH));
      path = Lower(path);
      if (path.ends_with(L"\\" + Lower(name))) found = path;
    }
  }
  CloseHandle(process);
  return found;
}

TEST(PackageTest, SimFolderOpensThePanelOnTheDemoBankWithItsOwnDlls) {
  Program panel(kPackage + L"sim\\IrqPanel.exe", L"");
  HWND main = panel.AwaitWindow("TALWDM Sample");
  ASSERT_NE(main, nullptr);
  HWND list = FindDescendant(main, "ComboBox", "Generic Card[280]");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(SendMessageW(list, CB_GETCOUNT, 0, 0), 4);

  DWORD processId = 0;
  GetWindowThreadProcessId(main, &processId);
  const std::wstring sim = Lower(kPackage + L"sim\\");
  for (const wchar_t* dll : {L"TALWDM.dll", L"KEVRA32.dll", L"cardsim.dll"}) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(dll)));
    EXPECT_NE(ModulePath(processId, dll).find(sim), std::wstring::npos);
  }

  PostMessageW(main, WM_CLOSE, 0, 0);
  DWORD exitCode = 1;
  ASSERT_TRUE(panel.AwaitExit(kExitTimeoutMs, exitCode));
  EXPECT_EQ(exitCode, 0u);
}

TEST(PackageTest, TopFolderWithoutTheMakersDriverDoesNotLoad) {
  Program panel(kPackage + L"IrqPanel.exe", L"");
  ASSERT_TRUE(panel.Started());
  DWORD exitCode = 0;
  ASSERT_TRUE(panel.AwaitExit(kExitTimeoutMs, exitCode));
  EXPECT_EQ(exitCode, static_cast<DWORD>(STATUS_DLL_NOT_FOUND));
}

TEST(PackageTest, CardctlChecksTheSampleScenario) {
  Program cardctl(kPackage + L"sim\\cardctl.exe", L"check sim\\scenarios\\sample.toml");
  DWORD exitCode = 1;
  ASSERT_TRUE(cardctl.AwaitExit(kExitTimeoutMs, exitCode));
  EXPECT_EQ(exitCode, 0u);
}

}  // namespace
