/*
 * Starts a program from the running test's own folder and holds its process and thread handles
 * until destruction, which ends the process if it still runs. A failed start leaves the handles
 * null; the destructor, AwaitWindow and AwaitExit check for that first, so they then do nothing,
 * give null or give false.
 */
#include "tests/window/panel/Program.h"

#include <vector>

#include "tests/window/panel/WindowQuery.h"

namespace {

constexpr DWORD kIdleTimeoutMs = 30000;

std::wstring BinFolder() {
  std::wstring path(MAX_PATH, L'\0');
  path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
  return path.substr(0, path.find_last_of(L"\\/") + 1);
}

}  // namespace

Program::Program(const std::wstring& name, const std::wstring& arguments) {
  // With no application name passed, CreateProcessW takes the program from this line, and the
  // quotes keep a folder with spaces in one piece.
  std::wstring commandLine = L"\"" + BinFolder() + name + L"\"";
  if (!arguments.empty()) commandLine += L" " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &info_)) {
    info_ = {};
  }
}

Program::~Program() {
  if (!Started()) return;
  if (WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT) {
    TerminateProcess(info_.hProcess, 1);
    // TerminateProcess returns before the process is gone, so its end is waited for here.
    WaitForSingleObject(info_.hProcess, kIdleTimeoutMs);
  }
  CloseHandle(info_.hThread);
  CloseHandle(info_.hProcess);
}

HWND Program::AwaitWindow(const std::string& caption) {
  // Idle means its thread waits in a message loop: the window it waits in is up by then.
  if (!Started() || WaitForInputIdle(info_.hProcess, kIdleTimeoutMs) != 0) return nullptr;
  for (HWND window : TopWindowsOf(info_.dwProcessId)) {
    if (TextOf(window) == caption) return window;
  }
  return nullptr;
}

bool Program::AwaitExit(DWORD timeoutMs, DWORD& exitCode) {
  if (!Started() || WaitForSingleObject(info_.hProcess, timeoutMs) != WAIT_OBJECT_0) return false;
  return GetExitCodeProcess(info_.hProcess, &exitCode) != 0;
}
