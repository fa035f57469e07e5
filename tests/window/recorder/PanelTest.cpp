// The recorder in front of the real panel, record\IrqPanel.exe, as a user starts it: its one box
// when the maker's libraries are missing, owned by the panel and beside it, in the system's own
// words; and the header of a recording made through the window, with the versions an engineer
// acts on, in a file of its user's own.

#include <windows.h>
// After windows.h, which they need.
#include <aclapi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "tests/window/panel/Program.h"
#include "tests/window/panel/WindowQuery.h"
#include "tests/window/recorder/DriverTable.h"
#include "tests/window/recorder/RecordedPanel.h"
#include "tests/window/recorder/RecorderBox.h"

namespace {

constexpr DWORD kExitTimeoutMs = 30000;

// The class name also covers check boxes, radio buttons and group boxes, so these are collected
// too. Returning TRUE keeps the enumeration going.
BOOL CALLBACK CollectButton(HWND window, LPARAM list) {
  if (ClassOf(window) == "Button") reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
  return TRUE;
}

// A control of the panel that the box must leave clear: any but its log, the one multi-line
// field.
BOOL CALLBACK CollectControl(HWND window, LPARAM list) {
  const bool log = ClassOf(window) == "Edit" && (StyleOf(window) & ES_MULTILINE) != 0;
  if (IsWindowVisible(window) && !log)
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
  return TRUE;
}

// EnumChildWindows goes down through every level, which is needed because the panel's buttons lie
// inside nested containers.
std::vector<HWND> ButtonsOf(HWND window) {
  std::vector<HWND> buttons;
  EnumChildWindows(window, &CollectButton, reinterpret_cast<LPARAM>(&buttons));
  return buttons;
}

// Goes by the title and by being visible, so the panel's main window and hidden helper windows do
// not count.
int BoxesOf(DWORD process) {
  int boxes = 0;
  for (HWND window : TopWindowsOf(process)) {
    wchar_t title[64] = {};
    GetWindowTextW(window, title, 64);
    if (IsWindowVisible(window) && std::wstring(title) == recorder::win32::kBoxTitle) ++boxes;
  }
  return boxes;
}

// Posts the message, so the test waits for the process under a time limit and not inside the
// window's own handling. A failed ASSERT leaves only this helper; the calling test goes on.
void Close(Program& panel, HWND main) {
  PostMessageW(main, WM_CLOSE, 0, 0);
  DWORD exitCode = 1;
  ASSERT_TRUE(panel.AwaitExit(kExitTimeoutMs, exitCode));
  EXPECT_EQ(exitCode, 0U);
}

// `name` made as long as it takes for its path in this folder to have `length` characters.
std::wstring PathOfLength(const std::wstring& name, std::size_t length) {
  const std::wstring folder = ProgramFolder();
  return folder + name + std::wstring(length - std::min(length, folder.size() + name.size()), L'x');
}

std::wstring Clipboard() {
  std::wstring text;
  if (!OpenClipboard(nullptr)) return text;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    text = static_cast<const wchar_t*>(GlobalLock(data));
    GlobalUnlock(data);
  }
  CloseClipboard();
  return text;
}

TEST(RecorderBeforeThePanel, AMissingDriverGivesOneBoxOwnedByThePanelInTheSystemsWords) {
  struct Case {
    const char* what;
    std::wstring driverFolder;
    std::wstring recording;
  };
  // Long paths, as a customer's are, wrap inside the box beside the panel, which stays clear.
  const Case cases[] = {
      {"short paths", ProgramFolder() + L"no-driver", ProgramFolder() + L"no-driver.jsonl"},
      {"long paths", PathOfLength(L"no-driver-", 200),
       PathOfLength(L"no-driver-", 240) + L".jsonl"},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.what);
    CreateDirectoryW(each.driverFolder.c_str(), nullptr);
    SetEnvironmentVariableW(L"CARDREC_DRIVER_DIR", each.driverFolder.c_str());
    SetEnvironmentVariableW(L"CARDREC_FILE", each.recording.c_str());
    RecordedPanel recorded;
    ASSERT_NE(recorded.main, nullptr);
    ASSERT_NE(recorded.box, nullptr);
    const HWND main = recorded.main;
    const HWND box = recorded.box;

    EXPECT_EQ(GetWindow(box, GW_OWNER), main);
    const std::wstring text = BoxText(box);
    EXPECT_EQ(text.rfind(L"IrqPanel is recording this session to\r\n" + each.recording +
                             L"\r\nClose IrqPanel before you send the file.\r\n",
                         0),
              0U);
    for (const std::wstring name : {L"TALWDM.dll", L"KEVRA32.dll"}) {
      const std::wstring missing = L"IrqPanel's recorder could not load the maker's " + name +
                                   L" from\r\n" + each.driverFolder + L"\\" + name + L"\r\n" +
                                   SystemWordsFor(ERROR_MOD_NOT_FOUND) + L" (system error 126)";
      EXPECT_NE(text.find(missing), std::wstring::npos) << std::filesystem::path(text).string();
    }
    EXPECT_TRUE(ShowsFrom(box, 0));
    RECT boxPlace;
    GetWindowRect(box, &boxPlace);
    const std::vector<HWND> buttons = ButtonsOf(main);
    EXPECT_GT(buttons.size(), 5U);
    // None of the panel's controls (buttons, groups, labels, the card list) but its log.
    std::vector<HWND> controls;
    EnumChildWindows(main, &CollectControl, reinterpret_cast<LPARAM>(&controls));
    for (HWND control : controls) {
      RECT place;
      RECT both;
      GetWindowRect(control, &place);
      EXPECT_FALSE(IntersectRect(&both, &place, &boxPlace))
          << ClassOf(control) << " " << TextOf(control);
    }
    // Copied whole, by a click.
    ASSERT_TRUE(SendClick(FindDescendant(box, "Button", "&Copy")));
    EXPECT_TRUE(Eventually([&] { return Clipboard() == text; }));
    Sleep(500);  // time for a second box, if one were coming
    EXPECT_EQ(BoxesOf(recorded.process), 1);
    Close(recorded.panel, main);
  }
}

TEST(RecorderBeforeThePanel, TheHeaderOfARecordingThroughTheWindowNamesTheVersions) {
  const std::wstring recording = ProgramFolder() + L"through-the-window.jsonl";
  SetEnvironmentVariableW(L"CARDREC_DRIVER_DIR", (ProgramFolder() + L"sim").c_str());
  SetEnvironmentVariableW(L"CARDREC_FILE", recording.c_str());
  {
    RecordedPanel recorded;
    ASSERT_NE(recorded.main, nullptr);
    ASSERT_NE(recorded.box, nullptr);
    const HWND main = recorded.main;
    const HWND box = recorded.box;
    EXPECT_EQ(BoxText(box), L"IrqPanel is recording this session to\r\n" + recording +
                                L"\r\nClose IrqPanel before you send the file.");
    Close(recorded.panel, main);
  }
  std::ifstream file{std::filesystem::path(recording)};
  std::string line;
  ASSERT_TRUE(std::getline(file, line));
  const auto header = nlohmann::json::parse(line);
  const std::regex version(R"(\d+\.\d+\.\d+\.\d+)");
  EXPECT_TRUE(header["panel"].get<std::string>().ends_with("\\record\\IrqPanel.exe")) << line;
  for (const char* field : {"panelVersion", "recorderVersion", "TALWDMVersion", "KEVRA32Version"}) {
    EXPECT_TRUE(std::regex_match(header[field].get<std::string>(), version)) << field;
  }
  EXPECT_TRUE(
      std::regex_search(header["windows"].get<std::string>(), std::regex(R"(^\d+\.\d+\.\d+)")));
  EXPECT_TRUE(header["TALWDM"].get<std::string>().ends_with("\\sim\\TALWDM.dll")) << line;
  EXPECT_TRUE(header["KEVRA32"].get<std::string>().ends_with("\\sim\\KEVRA32.dll")) << line;
  std::size_t calls = 0;
  while (std::getline(file, line)) calls += line.rfind(R"({"op":)", 0) == 0 ? 1 : 0;
  EXPECT_GT(calls, 5U) << "the discovery's calls";

  // The user's own: no entry lets every account in (under Wine the entries are those of the
  // Unix file's mode, which the user's entry sets).
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ACL* dacl = nullptr;
  ASSERT_EQ(GetNamedSecurityInfoW(recording.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                  nullptr, nullptr, &dacl, nullptr, &descriptor),
            ERROR_SUCCESS);
  ASSERT_NE(dacl, nullptr);
  char world[SECURITY_MAX_SID_SIZE];
  DWORD size = sizeof world;
  ASSERT_TRUE(CreateWellKnownSid(WinWorldSid, nullptr, world, &size));
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    ACCESS_ALLOWED_ACE* entry = nullptr;
    ASSERT_TRUE(GetAce(dacl, i, reinterpret_cast<void**>(&entry)));
    EXPECT_FALSE(entry->Header.AceType == ACCESS_ALLOWED_ACE_TYPE &&
                 EqualSid(&entry->SidStart, world))
        << "every account may open it";
  }
  LocalFree(descriptor);
}

}  // namespace
