/*
 * Shows a message box from a detached thread that holds its own copy of the text.
 */
#include "recorder/win32/MessageAside.h"

#include <windows.h>

#include <thread>

namespace recorder::win32 {

void ShowMessageAside(const std::wstring& text) {
  std::thread([text] {
    MessageBoxW(nullptr, text.c_str(), L"IrqPanel recorder",
                MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND);
  }).detach();
}

}  // namespace recorder::win32
