#pragma once

// record\IrqPanel.exe as a user starts it, with the recorder's variables as they are set: its
// window, its process and the recorder's box (null when either did not come).

#include <windows.h>

#include "tests/window/panel/Program.h"
#include "tests/window/recorder/RecorderBox.h"

inline DWORD ProcessOf(HWND window) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  return process;
}

struct RecordedPanel {
  Program panel{L"record\\IrqPanel.exe", L""};
  HWND main = panel.AwaitWindow("TALWDM Sample");
  DWORD process = ProcessOf(main);
  HWND box = main != nullptr ? AwaitRecorderBox(process) : nullptr;
};
