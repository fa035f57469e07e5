#pragma once

#include <string>

namespace recorder::win32 {

// A message box on a thread of its own, so that no caller waits for the user to close it. The
// thread ends when the box is closed, or with the process.
void ShowMessageAside(const std::wstring& text);

}  // namespace recorder::win32
