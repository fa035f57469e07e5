#pragma once

// IrqPanel.exe's window as another program sees it, clicked through the system's input queue,
// and the files a replay test writes.

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "tests/window/panel/WindowQuery.h"

inline HWND FirstOfClass(HWND window, const char* className) {
  for (HWND child : ChildrenOf(window)) {
    if (_stricmp(ClassOf(child).c_str(), className) == 0) return child;
    if (HWND found = FirstOfClass(child, className)) return found;
  }
  return nullptr;
}

// A name of this test process's own.
inline std::wstring Unique(const std::wstring& name) {
  return std::to_wstring(GetCurrentProcessId()) + L"-" + name;
}

// A file in the temporary folder, removed when it goes.
class TempFile {
 public:
  TempFile(const std::wstring& name, const std::string& text) : path_(PathOf(name)) {
    HANDLE file = CreateFileA(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
  }
  ~TempFile() { DeleteFileA(path_.c_str()); }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  const std::string& Path() const { return path_; }
  // Where a file of this name goes.
  static std::string PathOf(const std::wstring& name) {
    char folder[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, folder);
    return std::string(folder) + std::string(name.begin(), name.end());
  }

 private:
  std::string path_;
};

class ReplayedPanel {
 public:
  explicit ReplayedPanel(HWND main) : main_(main) {}

  bool Shown() const { return main_ != nullptr; }

  void Click(const std::string& button) const {
    HWND found = FindDescendant(main_, "Button", button);
    ASSERT_NE(found, nullptr) << button;
    ASSERT_TRUE(Eventually([&] { return SendClick(found); }))
        << button << " lies under another window";
  }

  void Choose(int card) const {
    HWND list = FirstOfClass(main_, "ComboBox");
    SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(card), 0);
    SendMessageW(GetParent(list), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list), CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(list));
  }

  bool AwaitLabel(const std::string& text) const {
    const bool shown = Eventually([&] { return FindDescendant(main_, "Static", text) != nullptr; });
    EXPECT_TRUE(shown) << "no label shows " << text;
    return shown;
  }

  std::string Log() const { return TextOf(FirstOfClass(main_, "Edit")); }

  // The text of every label, in the window's order, shown or not, each ended by '|'.
  std::string Labels() const { return LabelsOf(main_); }

  void AwaitLogEnd(const std::string& end) const {
    EXPECT_TRUE(Eventually([&] { return Log().ends_with(end); })) << Log();
  }

  void Close() const { PostMessageW(main_, WM_CLOSE, 0, 0); }

 private:
  static std::string LabelsOf(HWND window) {
    std::string labels;
    for (HWND child : ChildrenOf(window)) {
      if (_stricmp(ClassOf(child).c_str(), "Static") == 0) labels += TextOf(child) + "|";
      labels += LabelsOf(child);
    }
    return labels;
  }

  HWND main_;
};
