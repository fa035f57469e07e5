#pragma once

// cardctl.exe run as a person at a second terminal runs it.

#include <windows.h>

#include <string>

struct Outcome {
  DWORD exitCode = 0;
  std::string out;
  std::string err;
};

// cardctl.exe with these arguments, in this process's environment, to its end.
Outcome Cardctl(const std::string& arguments);
// The same of the console program at `path`.
Outcome RunConsoleProgram(const std::wstring& path, const std::string& arguments);

// ASCII text as a wide string.
std::wstring Wide(const std::string& text);
