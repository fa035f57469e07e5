// The unpacked package as a user receives it, with no DLLs anywhere on the search path but the
// package's own: sim\IrqPanel.exe opens on the demo bank from its own folder, the top folder's
// IrqPanel.exe, on a machine without the maker's driver, does not load, and the stripped
// cardctl.exe still checks the sample scenario and its help names every command it answers. The
// test runs in the unpacked folder.

#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, whose types it uses.
#include <psapi.h>

#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/window/cardctl/CardctlRun.h"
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

// Each command `cardctl help` lists, by name, with its arguments as the line shows them.
std::map<std::string, std::string> HelpListed(const std::string& help) {
  std::map<std::string, std::string> listed;
  std::istringstream lines(help);
  for (std::string line; std::getline(lines, line);) {
    const std::string usage = line.substr(0, line.find(": "));
    listed[usage.substr(0, usage.find(' '))] = usage;
  }
  return listed;
}

// The commands that answer: the bank's, as its refusal of an unknown one names them, and
// cardctl's own, as its usage names them.
std::set<std::string> Answering(const std::wstring& cardctl) {
  std::set<std::string> names;
  const std::string unknown = RunConsoleProgram(cardctl, "no-such-command").err;
  const std::size_t list = unknown.find("the commands are ");
  EXPECT_NE(list, std::string::npos) << unknown;
  std::istringstream bank(unknown.substr(list + 17));
  for (std::string name; std::getline(bank, name, ',');) {
    names.insert(name.substr(name.find_first_not_of(' '),
                             name.find_last_not_of(" \r\n") - name.find_first_not_of(' ') + 1));
  }
  const std::string usage = RunConsoleProgram(cardctl, "").err;
  const std::regex own("cardctl ([a-z-]+)");
  for (auto match = std::sregex_iterator(usage.begin(), usage.end(), own);
       match != std::sregex_iterator(); ++match) {
    names.insert((*match)[1]);
  }
  return names;
}

TEST(PackageTest, CardctlHelpListsEveryCommandThatAnswersWithItsArguments) {
  SetEnvironmentVariableW(L"CARDSIM_CONTROL", L"package-help");
  Program panel(kPackage + L"sim\\IrqPanel.exe", L"");
  HWND main = panel.AwaitWindow("TALWDM Sample");
  ASSERT_NE(main, nullptr);
  const std::wstring cardctl = ProgramFolder() + kPackage + L"sim\\cardctl.exe";

  const Outcome help = RunConsoleProgram(cardctl, "help");
  EXPECT_EQ(help.exitCode, 0u) << help.err;
  const std::map<std::string, std::string> listed = HelpListed(help.out);
  for (const std::string& name : Answering(cardctl)) {
    EXPECT_TRUE(listed.contains(name)) << name << " answers, and help lists it not";
  }
  // Each one answers; asked without its arguments, it names them as help does.
  for (const auto& [name, usage] : listed) {
    SCOPED_TRACE(name);
    const Outcome asked = RunConsoleProgram(cardctl, name);
    EXPECT_EQ(asked.err.find("unknown command"), std::string::npos) << asked.err;
    if (asked.err.find("usage:") != std::string::npos) {
      EXPECT_NE(asked.err.find(usage), std::string::npos) << asked.err;
    }
  }
  SetEnvironmentVariableW(L"CARDSIM_CONTROL", nullptr);
  PostMessageW(main, WM_CLOSE, 0, 0);
  DWORD exitCode = 1;
  ASSERT_TRUE(panel.AwaitExit(kExitTimeoutMs, exitCode));
}

}  // namespace
