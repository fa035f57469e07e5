#pragma once

// A program of ours started as a user would start it, from the folder this test runs in.

#include <windows.h>

#include <string>

// The folder of this program, ending in '\\'.
inline std::wstring ProgramFolder() {
  wchar_t path[MAX_PATH];
  const std::wstring program(path, GetModuleFileNameW(nullptr, path, MAX_PATH));
  return program.substr(0, program.find_last_of(L'\\') + 1);
}

class Program {
 public:
  // Starts bin/<name> with `arguments`; the environment is this process's.
  Program(const std::wstring& name, const std::wstring& arguments);
  ~Program();  // ends it if it still runs
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  bool Started() const { return info_.hProcess != nullptr; }
  // Its top-level window with this caption (shown or not) once it first waits for input, or
  // null.
  HWND AwaitWindow(const std::string& caption);
  // Whether it ended within `timeoutMs`; its exit code in `exitCode`.
  bool AwaitExit(DWORD timeoutMs, DWORD& exitCode);

 private:
  PROCESS_INFORMATION info_{};
};
